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
    last prepare, the levels, the own play position and the host's bypass. process runs on the
    audio thread only: it tries every lock it meets and, when one is busy, keeps the block going
    without what that lock guards. renderExportBlock is the export thread's: it waits for the
    engines, and renders nothing rather than part of a block.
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
        /** Held by a restore. */
        juce::CriticalSection& stateLock;
        /** Held by a prepare, and by the export while it renders. */
        juce::CriticalSection& prepareLock;
        /** Its rendering flag is written under the prepare lock. */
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
        /** The message thread replaces the engines under this mutex; a host block only tries it,
            the export's block waits for it. */
        std::mutex& engineMutex;
        const std::shared_ptr<::Quorel::Playback::PlaybackEngineManager>& engines;
        const LiveInputRouting& liveInput;
    };

    explicit AudioCallback (Parts parts);

    /** Under the prepare lock: sizes what a block uses aside from the host's buffer and prepares
        every part a block drives. The next block starts from silence: the engines let their notes
        go. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Under the engine lock: prepares a new engine manager as the last prepare asked, if there
        was one. */
    void prepareEngines (::Quorel::Playback::PlaybackEngineManager& fresh) const;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;

    /** The export's block, on its thread while it holds the prepare lock: waits for the engine
        lock, and renders the whole block or, while a restore holds the state or no engines exist,
        nothing at all (false: the buffer, the transport and the engines are left as they were). */
    bool renderExportBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;

    /** Asks the next block to send all-notes-off on the 16 channels; any thread. */
    void requestAllNotesOff() noexcept { allNotesOffRequested.exchange (true); }

    /** Set by the host's bypass parameter; any thread. */
    void setHostBypassed (bool bypassed) noexcept { hostBypassed.store (bypassed); }

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    const AudioLevels& getLevels() const noexcept { return levels; }

private:
    using Engines = ::Quorel::Playback::PlaybackEngineManager;

    /** A block refused while a restore or a prepare holds its lock, or while a thread waits for
        the prepare lock: no MIDI out; the audio edition passes its input through unchanged, as its
        bypass does, and the MIDI edition is silent. */
    void refuseBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept;
    /** A block under the state and prepare locks; engines is null when the engine lock was busy. */
    void renderBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, Engines* engines) noexcept;
    /** While the host bypasses: the first block lets every note go, then the instrument is silent
        and the audio edition passes its input through unchanged. */
    void processBypassedBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, Engines* engines) noexcept;
    ::Quorel::Playback::Transport::BlockPosition runTransport (int numSamples) noexcept;
    /** Renders the engines into the block and leaves their MIDI output in midi; without engines
        the block has no MIDI out and nothing of theirs. */
    void renderEngines (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                        const ::Quorel::Playback::Transport::BlockPosition& block, Engines* engines) noexcept;
    /** Hands the block's MIDI to the live engine, whose output replaces it. */
    void playLive (juce::MidiBuffer& midi, int numSamples, const ::Quorel::Playback::Transport::BlockPosition& block,
                   Engines* engines) noexcept;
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
