/*
 * Passes sequences through three atomic pointers: publish fills pending, take moves it to live and
 * parks the played one in retired, and collect, run by publish and the destructor, frees that one.
 */
#include "playback/engine/SequenceHandover.h"

namespace Quorel::Playback
{

SequenceHandover::~SequenceHandover()
{
    collect();
    delete pending.exchange (nullptr);
    delete live.exchange (nullptr);
}

void SequenceHandover::collect() { delete retired.exchange (nullptr); }

void SequenceHandover::publish (std::unique_ptr<juce::MidiMessageSequence> sequence)
{
    collect();
    // A sequence still waiting here was never played, so it is freed at once.
    delete pending.exchange (sequence.release());
}

const juce::MidiMessageSequence* SequenceHandover::take (const juce::MidiMessageSequence* current) noexcept
{
    // The slot for the returned sequence must be free, or it would be lost.
    if (retired.load() != nullptr || pending.load() == nullptr)
        return nullptr;

    auto* next = pending.exchange (nullptr);

    if (next == nullptr)
        return nullptr;

    jassert (current == live.load());
    retired.store (current);
    live.store (next);
    return next;
}

} // namespace Quorel::Playback
