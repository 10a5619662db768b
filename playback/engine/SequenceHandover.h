#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace Quorel::Playback
{

/** Hands whole MIDI sequences from the message thread to the audio thread without a lock.

    The message thread publishes a finished sequence; the audio thread takes the newest one at the
    start of a block and gives back the one it played before. Only the message thread frees
    sequences, so the audio thread never allocates or frees, and a sequence the audio thread holds
    stays untouched until it is given back.
*/
class SequenceHandover
{
public:
    SequenceHandover() = default;
    ~SequenceHandover();

    /** Message thread: the sequence the render plays from its next block on. */
    void publish (std::unique_ptr<juce::MidiMessageSequence> sequence);

    /** Audio thread: the newest published sequence, or nullptr when none is waiting (or the one
        given back before has not been collected yet). The current one is given back in exchange.
    */
    const juce::MidiMessageSequence* take (const juce::MidiMessageSequence* current) noexcept;

private:
    void collect();

    std::atomic<juce::MidiMessageSequence*> pending {nullptr};
    std::atomic<const juce::MidiMessageSequence*> retired {nullptr};
    // The sequence the audio thread plays; freed only after it was given back, or at destruction.
    std::atomic<const juce::MidiMessageSequence*> live {nullptr};

    JUCE_DECLARE_NON_COPYABLE (SequenceHandover)
};

} // namespace Quorel::Playback
