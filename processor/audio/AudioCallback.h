#pragma once

#include "playback/Transport.h"
#include "processor/audio/AudioLevels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace Quorel
{
class MidiSequenceRecorder;
}

namespace Quorel::Core::Analysis
{
class MidiAnalyser;
}

namespace Quorel::Core::Analyser::Impl
{
class AudioAnalyser;
}

namespace Quorel::Core::Parameters
{
class ParameterManager;
}

namespace Quorel::Core::Sequencer
{
class Project;
}

namespace Quorel::Playback
{
class LivePlaybackEngine;
class Metronome;
class MidiTrackRecorder;
class PlaybackEngineManager;
} // namespace Quorel::Playback

namespace Quorel::Plugin
{
class AudioExport;
struct Edition;
class LiveInputRouting;
class PluginAudioProcessor;

/** The processor's audio callback, step by step, with the state only it keeps: the sizes of the
    last prepare, the levels, the own play position and the host's bypass. It runs on the audio
    thread only: it tries every lock it meets and, when one is busy, keeps the block going without
    what that lock guards.
*/
class AudioCallback
{
public:
    /** What a block reads and drives; all of it outlives the callback. */
    struct Parts
    {
        /** The play head, the offline switch, the bus layout and the sync-to-host switch. */
        PluginAudioProcessor& processor;
        const Edition& edition;
        const bool standalone;
        /** Held by a restore, and by the export while it renders. */
        juce::CriticalSection& stateLock;
        juce::CriticalSection& prepareLock;
        /** Written by the export under the prepare lock. */
        const AudioExport& audioExport;
        Core::Parameters::ParameterManager& parameters;
        ::Quorel::Playback::Transport& transport;
        Core::Sequencer::Project& project;
        juce::MidiKeyboardState& keyboardState;
        Core::Analysis::MidiAnalyser& midiAnalyser;
        Core::Analyser::Impl::AudioAnalyser& audioAnalyser;
        ::Quorel::Playback::LivePlaybackEngine& liveEngine;
        MidiSequenceRecorder& midiCapture;
        ::Quorel::Playback::MidiTrackRecorder& trackRecorder;
        ::Quorel::Playback::Metronome& metronome;
        /** The message thread replaces the engines under this mutex; a block only tries it. */
        std::mutex& engineMutex;
        const std::shared_ptr<::Quorel::Playback::PlaybackEngineManager>& engines;
        const LiveInputRouting& liveInput;
    };

    explicit AudioCallback (Parts parts);

    /** Under the prepare lock: sizes what a block uses aside from the host's buffer and prepares
        every part a block drives. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Under the engine lock: prepares a new engine manager as the last prepare asked, if there
        was one. */
    void prepareEngines (::Quorel::Playback::PlaybackEngineManager& fresh) const;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;

    /** Asks the next block to send all-notes-off on the 16 channels; any thread. */
    void requestAllNotesOff() noexcept { allNotesOffRequested.exchange (true); }

    /** Set by the host's bypass parameter; any thread. */
    void setHostBypassed (bool bypassed) noexcept { hostBypassed.store (bypassed); }

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    const AudioLevels& getLevels() const noexcept { return levels; }

private:
    /** A block refused while a restore or a prepare holds its lock: silent, no MIDI out. */
    void silenceRefusedBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept;
    /** While the host bypasses: the first block lets every note go, then the instrument is silent
        and the audio edition passes its input through unchanged. */
    void processBypassedBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept;
    ::Quorel::Playback::Transport::BlockPosition runTransport (int numSamples) noexcept;
    /** Renders the engines into the block and leaves their MIDI output in midi. The engine lock is
        only tried: while the message thread replaces the manager the block stays silent. */
    void renderEngines (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                        const ::Quorel::Playback::Transport::BlockPosition& block) noexcept;
    /** Hands the block's MIDI to the live engine, whose output replaces it. The engines are only
        reached while the engine lock is held, so none is freed under it. */
    void playLive (juce::MidiBuffer& midi, int numSamples,
                   const ::Quorel::Playback::Transport::BlockPosition& block) noexcept;
    /** The recorders take the tempo, the track recorder what the live engine played in the block,
        and the metronome clicks into the buffer. */
    void recordAndClick (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                         const ::Quorel::Playback::Transport::BlockPosition& block) noexcept;

    const Parts parts;

    // The last prepare's values; the block size is also kept under the engine lock, for the
    // engine managers built after it.
    std::atomic<double> sampleRate {0.0};
    std::atomic<int> blockSize {0};
    int preparedBlockSize = 0;

    AudioLevels levels;
    std::atomic<bool> allNotesOffRequested {false}, hostBypassed {false};
    // The position the transport runs on when it does not follow the host: the host's tempo and
    // meter only.
    juce::AudioPlayHead::PositionInfo internalPosition;

    // The engines still owe an all-notes-off; the bypass has released its notes.
    bool engineNotesOffPending = false, bypassReleased = false;
    // An all-notes-off on every channel, built once so that the audio thread never fills a buffer.
    juce::MidiBuffer releaseEveryKey;
    // Where the audio edition's engines render the block that ends their notes.
    juce::AudioBuffer<float> bypassScratch;
};

} // namespace Quorel::Plugin
