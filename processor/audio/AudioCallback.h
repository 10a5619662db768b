#pragma once

#include "playback/Transport.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** The processor's audio callback, step by step. Runs on the audio thread only: it tries every lock
    it meets and, when one is busy, keeps the block going without what that lock guards. */
class AudioCallback
{
public:
    explicit AudioCallback (PluginAudioProcessor& owner);

    /** Message thread, under the prepare lock: sizes what a block uses aside from the host's buffer. */
    void prepare (int numChannels, int maximumBlockSize);

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;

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

    PluginAudioProcessor& p;
    // The engines still owe an all-notes-off; the bypass has released its notes.
    bool engineNotesOffPending = false, bypassReleased = false;
    // An all-notes-off on every channel, built once so that the audio thread never fills a buffer.
    juce::MidiBuffer releaseEveryKey;
    // Where the audio edition's engines render the block that ends their notes.
    juce::AudioBuffer<float> bypassScratch;
};

} // namespace Quorel::Plugin
