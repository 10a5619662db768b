/*
 * Stamps the short MIDI messages of successive blocks with tick times, keeps them in fixed arrays
 * and later builds sequences from them. setRecording only raises flags, which capture acts on at
 * the next block that has samples; startRecording starts a take directly. A stop closes the last
 * segment before it raises handOverPending. The timer's handOver then copies the take into
 * sequences and lowers that flag, and until then neither way of starting touches the arrays.
 */
#include "playback/live/MidiSequenceRecorder.h"

namespace Quorel
{

MidiSequenceRecorder::MidiSequenceRecorder (bool timesRelativeToFirstEvent) :
    relativeToFirstEvent (timesRelativeToFirstEvent)
{
    events.resize ((size_t) eventCapacity);
    segments.resize ((size_t) segmentCapacity);
    startTimer (handOverPollMs);
}

MidiSequenceRecorder::~MidiSequenceRecorder() { stopTimer(); }

//==============================================================================
void MidiSequenceRecorder::setRecording (bool on)
{
    if (on)
    {
        startRequested.store (true);
    }
    else
    {
        // Withdrawing the start as well means that an on and an off before the same block leave no
        // new take behind.
        startRequested.store (false);
        stopRequested.store (true);
    }
}

void MidiSequenceRecorder::applyStart() noexcept
{
    heldChannels.fill (noChannel);
    currentTime = 0.0;
    firstEventTime = 0.0;
    segmentStart = 0.0;
    currentFirstEvent = 0;
    eventCount.store (0);
    segmentCount.store (0);
    droppedEvents.store (0);
    recording.store (true);
}

bool MidiSequenceRecorder::startRecording() noexcept
{
    if (handOverPending.load() || recording.load())
        return false;

    // A stop left over from earlier would make the next capture finish the take that starts here.
    stopRequested.store (false);
    applyStart();
    return true;
}

void MidiSequenceRecorder::append (const juce::uint8* data, int size, double time) noexcept
{
    const int index = eventCount.load (std::memory_order_relaxed);

    if (index >= eventCapacity)
    {
        droppedEvents.fetch_add (1);
        return;
    }

    auto& event = events[(size_t) index];
    event.time = time;
    event.size = (juce::uint8) size;
    std::copy (data, data + size, event.bytes.begin());
    // Published only after the event is written, so a reader that acquires the new count finds the
    // whole event below it.
    eventCount.store (index + 1, std::memory_order_release);
}

void MidiSequenceRecorder::closeHeldNotes() noexcept
{
    // Uses the same zero point as the stored events: if the first event, a note-on, came at tick
    // 480 and the clock is at 960, they are stored at 0 and 480.
    const double time = currentTime - (relativeToFirstEvent ? firstEventTime : 0.0);

    for (int note = 0; note < (int) heldChannels.size(); ++note)
    {
        if (heldChannels[(size_t) note] == noChannel)
            continue;

        const auto noteOff = juce::MidiMessage::noteOff (heldChannels[(size_t) note], note);
        append (noteOff.getRawData(), noteOff.getRawDataSize(), time);
        heldChannels[(size_t) note] = noChannel;
    }
}

void MidiSequenceRecorder::finishSegment() noexcept
{
    if (eventCount.load (std::memory_order_relaxed) <= currentFirstEvent)
        return;

    closeHeldNotes();

    if (timing.ticksPerQuarter == 0.0)
        timing.ticksPerQuarter = 960.0;

    // Read after closeHeldNotes, because the note-offs it appended belong to this segment.
    const int end = eventCount.load (std::memory_order_relaxed);
    const int index = segmentCount.load (std::memory_order_relaxed);

    if (index < segmentCapacity)
    {
        segments[(size_t) index] = {segmentStart, currentTime / timing.ticksPerQuarter, currentFirstEvent, end};
        segmentCount.store (index + 1, std::memory_order_release);
    }
    else
    {
        droppedEvents.fetch_add (end - currentFirstEvent);
    }
    currentFirstEvent = end;
}

void MidiSequenceRecorder::setSegmentStart (double ppq) noexcept
{
    // The note-offs need the old clock: after a jump back from tick 7680 to 3840 they could be
    // stamped before their note-ons.
    if (eventCount.load (std::memory_order_relaxed) > currentFirstEvent)
        closeHeldNotes();

    segmentStart = ppq;
    currentTime = ppq * timing.ticksPerQuarter;
}

bool MidiSequenceRecorder::capture (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (numSamples == 0)
        return false;

    // Switching on while recording starts a new take: the running one is finished first.
    if (startRequested.load() && recording.load())
        stopRequested.store (true);

    // The exchange uses up the request even when nothing is recording. The block that carries out
    // a stop is not recorded itself, so held notes end where the last recorded block ended.
    if (stopRequested.exchange (false) && recording.load())
    {
        recording.store (false);
        finishSegment();
        handOverPending.store (true);
        return false;
    }

    // A start that finds the last take still waiting stays raised and is tried again at the next
    // block.
    if (startRequested.load() && !handOverPending.load())
    {
        startRequested.store (false);
        applyStart();
    }

    if (!recording.load())
        return false;

    // At 120 bpm, 48000 Hz and 960 ticks per quarter, 480 samples last 0.01 s and give 19.2 ticks,
    // 0.04 per sample.
    const double ticksInBlock =
        timing.sampleRate != 0.0 ? timing.bpm / 60.0 * (numSamples / timing.sampleRate) * timing.ticksPerQuarter : 0.0;
    const double ticksPerSample = ticksInBlock / numSamples;
    // Written as a negation so that NaN is turned away too.
    if (!(ticksPerSample > 0.0))
        return false;

    for (const auto metadata : midi)
    {
        // System exclusive messages are not recorded.
        if (metadata.numBytes > 3)
            continue;

        const auto message = metadata.getMessage();
        // A note-on with velocity 0 counts as a note-off here.
        if (message.isNoteOn (false))
            heldChannels[(size_t) message.getNoteNumber()] = message.getChannel();
        else if (message.isNoteOff (true))
            heldChannels[(size_t) message.getNoteNumber()] = noChannel;

        double time = metadata.samplePosition * ticksPerSample + currentTime;
        // The first stored message of a segment, whether a note or not, sets the zero point for
        // relative times.
        if (eventCount.load (std::memory_order_relaxed) == currentFirstEvent)
            firstEventTime = time;
        if (relativeToFirstEvent)
            time -= firstEventTime;

        append (metadata.data, metadata.numBytes, time);
    }

    currentTime += ticksInBlock;
    return true;
}

//==============================================================================
std::shared_ptr<juce::MidiMessageSequence> MidiSequenceRecorder::makeSequence (int firstEvent, int endEvent) const
{
    auto sequence = std::make_shared<juce::MidiMessageSequence>();

    for (int index = firstEvent; index < endEvent; ++index)
    {
        const auto& event = events[(size_t) index];
        sequence->addEvent (juce::MidiMessage (event.bytes.data(), event.size, event.time));
    }
    sequence->updateMatchedPairs();
    return sequence;
}

void MidiSequenceRecorder::handOver()
{
    if (!handOverPending.load())
        return;

    std::vector<RecordingSegment> finished;
    const int count = segmentCount.load (std::memory_order_acquire);
    finished.reserve ((size_t) count);

    for (int index = 0; index < count; ++index)
    {
        const auto& segment = segments[(size_t) index];
        finished.push_back ({makeSequence (segment.firstEvent, segment.endEvent), segment.startPpq, segment.endPpq});
    }

    if (!finished.empty())
        lastSegment = finished.back().sequence;

    // From here the audio thread may reuse the storage for the next take.
    handOverPending.store (false);

    if (callback)
        callback (std::move (finished));
}

void MidiSequenceRecorder::setCallback (SegmentsCallback newCallback) { callback = std::move (newCallback); }

std::shared_ptr<juce::MidiMessageSequence> MidiSequenceRecorder::getRecording() const
{
    return lastSegment != nullptr && lastSegment->getNumEvents() > 0 ? lastSegment : nullptr;
}

juce::MidiMessageSequence* MidiSequenceRecorder::getRecordedSequence() const
{
    if (!recording.load())
        return nullptr;

    // Notes still held have no note-off yet and stay unmatched in this snapshot.
    auto sequence = makeSequence (0, eventCount.load (std::memory_order_acquire));
    return new juce::MidiMessageSequence (*sequence);
}

void MidiSequenceRecorder::requestClear() { lastSegment.reset(); }

} // namespace Quorel
