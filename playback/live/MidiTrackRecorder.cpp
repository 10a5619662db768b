/*
 * Runs one take at a time through a state that stopRecording and processBlock move on by
 * compare-exchange. Once armed, a take starts when the transport plays and a count-in, if there is
 * one, has ended. While recording, blocks go to the recorder, cut at a transport jump so that the
 * two sides land in separate segments, and the covered range is widened along the way. A stopped
 * take stays in the stopping state until reset.
 */
#include "playback/live/MidiTrackRecorder.h"

#include "sequencer/notes/NoteSequence.h"

#include <algorithm>

namespace Quorel::Playback
{

namespace
{
// Room for the events of one block, so that moving them to a block start never allocates.
constexpr int shiftedBufferBytes = 65536;
} // namespace

MidiTrackRecorder::MidiTrackRecorder() { shifted.ensureSize (shiftedBufferBytes); }

bool MidiTrackRecorder::arm (unsigned int uid, MidiSequenceRecorder::SegmentsCallback callback)
{
    if (state.load() != idle)
        return false;

    trackUid.store (uid);
    rangeStart.store (noRange);
    rangeEnd.store (0.0);
    recorder.setCallback (std::move (callback));
    // Stored last, so that a processBlock that sees the armed state also finds the uid, range and
    // callback in place.
    state.store (armed);
    return true;
}

bool MidiTrackRecorder::stopRecording()
{
    for (;;)
    {
        int current = state.load();

        if (current == armed || current == waitingForCountIn)
        {
            // The audio thread may start the take meanwhile; then the take is stopped instead.
            if (state.compare_exchange_strong (current, idle))
            {
                trackUid.store (0);
                return true;
            }
            continue;
        }

        if (current == recording)
        {
            if (state.compare_exchange_strong (current, stopping))
            {
                recorder.setRecording (false);
                return true;
            }
            continue;
        }

        return false;
    }
}

void MidiTrackRecorder::reset()
{
    state.store (idle);
    trackUid.store (0);
    rangeStart.store (noRange);
    rangeEnd.store (0.0);
}

std::pair<double, double> MidiTrackRecorder::getRecordedRange() const noexcept
{
    const double start = rangeStart.load();
    if (start == noRange)
        return {0.0, 0.0};
    return {std::max (start, 0.0), std::max (rangeEnd.load(), 0.0)};
}

//==============================================================================
void MidiTrackRecorder::widenStart (double ppq) noexcept { rangeStart.store (std::min (rangeStart.load(), ppq)); }

// Widening never shrinks the range: a take begun at 6 in a loop from 4 to 8 covers 4 to 8 after
// the wrap.
void MidiTrackRecorder::widenEnd (double ppq) noexcept { rangeEnd.store (std::max (rangeEnd.load(), ppq)); }

bool MidiTrackRecorder::beginRecording (double ppq) noexcept
{
    if (!recorder.startRecording())
        return false;
    recorder.setSegmentStart (ppq);
    return true;
}

// Passes on part of a block as a block of its own, because capture counts ticks from sample 0:
// with first 300 and count 212, an event at sample 310 moves to 10.
bool MidiTrackRecorder::captureRange (const juce::MidiBuffer& input, int first, int count) noexcept
{
    shifted.clear();
    for (const auto metadata : input)
        if (metadata.samplePosition >= first && metadata.samplePosition < first + count)
            shifted.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - first);
    return recorder.capture (shifted, count);
}

void MidiTrackRecorder::recordBlock (const juce::MidiBuffer& input, int numSamples,
                                     const Transport::BlockPosition& block) noexcept
{
    if (!block.jump.has_value())
    {
        if (recorder.capture (input, numSamples))
        {
            rangeStart.store (std::max (std::min (rangeStart.load(), block.startPpq), 0.0));
            rangeEnd.store (std::max ({rangeEnd.load(), block.endPpq, 0.0}));
        }
        return;
    }

    // A loop wrap or relocation ends the segment; the rest of the block starts the next one.
    const auto& jump = *block.jump;
    // With 512 samples and a jump at 200, samples 0 to 199 go to the old segment and the other 312
    // to the next.
    const int split = juce::jlimit (0, numSamples, jump.sampleOffset);

    if (split > 0)
    {
        captureRange (input, 0, split);
        widenEnd (jump.fromPpq);
    }

    // Has to come before setSegmentStart, which overwrites the start position that the closing
    // segment still needs.
    recorder.finishSegment();

    if (numSamples - split > 0)
    {
        recorder.setSegmentStart (jump.toPpq);
        captureRange (input, split, numSamples - split);
        widenStart (jump.toPpq);
    }
}

bool MidiTrackRecorder::processBlock (const juce::MidiBuffer& input, int numSamples,
                                      const Transport::BlockPosition& block) noexcept
{
    int current = state.load();

    if (current == armed)
    {
        if (!block.isPlaying)
            return false;

        // A count-in that ends inside this block also counts, so that the take starts at its end
        // sample and not at the block start.
        const bool countIn = block.countingIn || block.countInEndSample.has_value();
        // stopRecording may have disarmed the take since the state was read; the exchange then
        // fails and the block is left alone.
        if (!state.compare_exchange_strong (current, countIn ? waitingForCountIn : recording))
            return false;

        if (!countIn)
        {
            beginRecording (block.startPpq);
            recordBlock (input, numSamples, block);
            return true;
        }
        current = waitingForCountIn;
    }

    if (current == waitingForCountIn)
    {
        if (block.countInEndSample.has_value())
        {
            if (!state.compare_exchange_strong (current, recording))
                return false;

            const int end = *block.countInEndSample;
            // A jump at or before the count-in's end moves the start too. With 0.001 ppq per
            // sample, a block start of 7.9, a jump to 4 at sample 100 and the end at sample 300,
            // the take starts at 4.2, not 8.2.
            double start = block.startPpq + end * block.ppqPerSample;
            if (block.jump.has_value() && block.jump->sampleOffset >= 0 && block.jump->sampleOffset <= end)
                start = block.jump->toPpq + (end - block.jump->sampleOffset) * block.ppqPerSample;

            beginRecording (start);
            // The count-in's end block does not widen the recorded range, but a loop wrap after the
            // count-in's end still ends the first segment there.
            if (block.jump.has_value() && block.jump->sampleOffset > end && block.jump->sampleOffset < numSamples)
            {
                const int split = block.jump->sampleOffset;
                captureRange (input, end, split - end);
                recorder.finishSegment();
                recorder.setSegmentStart (block.jump->toPpq);
                captureRange (input, split, numSamples - split);
            }
            else if (end < numSamples)
            {
                captureRange (input, end, numSamples - end);
            }
            // Also reached when the count-in ends together with the block; the first events then
            // come from the next block.
            return true;
        }

        // A transport stopped during the count-in leaves the take waiting, for the stop to disarm.
        if (block.countingIn || !block.isPlaying)
            return false;

        if (!state.compare_exchange_strong (current, recording))
            return false;

        beginRecording (block.startPpq);
        recordBlock (input, numSamples, block);
        return true;
    }

    if (current == recording)
    {
        recordBlock (input, numSamples, block);
        return true;
    }

    if (current == stopping)
    {
        // The stop request is carried out inside capture, so it still needs a block. An empty one
        // keeps input out of the take even if the request is raised a moment after the state
        // change.
        shifted.clear();
        recorder.capture (shifted, numSamples);
    }
    return false;
}

//==============================================================================
void addRecordedNotesToSequence (Core::Sequencer::NoteSequence& notes, const juce::MidiMessageSequence& recording,
                                 double offsetTicks)
{
    for (int index = 0; index < recording.getNumEvents(); ++index)
    {
        const auto& message = recording.getEventPointer (index)->message;
        if (!message.isNoteOn (false))
            continue;

        const int noteOff = recording.getIndexOfMatchingKeyUp (index);
        if (noteOff < 0)
            continue;

        Core::Sequencer::NoteData data;
        data.key = (std::uint8_t) message.getNoteNumber();
        data.velocity = message.getVelocity();
        // A note from tick 480 to 960 with an offset of 3840 starts at 4320 and keeps its length
        // of 480.
        data.start = message.getTimeStamp() + offsetTicks;
        data.length = recording.getEventTime (noteOff) - message.getTimeStamp();

        if (data.length > 0.0)
            notes.createNote (data, Core::Sequencer::ActionContext {});
    }
}

} // namespace Quorel::Playback
