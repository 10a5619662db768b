/*
 * Plays one MIDI sequence into the caller's buffers block by block, with its position kept in
 * ticks and optionally looped over a grid. setSequence swaps the sequence under the lock and only
 * decides which sounding notes ring on; the next renderBlock carries that out, sending the
 * note-offs of the rest first, then the ends of tails, then chased notes, then the sequence's own
 * events. soundingChannels, updated as notes are sent, ties these steps together, since each asks
 * it what is ringing. Progress is published separately, for reading without the lock.
 */
#include "playback/live/LivePlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Quorel::Playback
{

namespace
{
// Tolerance in ticks, so that rounding in the accumulated position cannot put an event on the
// wrong side of a boundary.
constexpr double epsilon = 1.0e-6;
// A loop far shorter than a block wraps this often at most; the rest of the block is skipped.
constexpr int maxWrapsPerBlock = 64;

// A note-on with velocity 0 counts as a note-off here and in isNoteOff, as MIDI defines it.
bool isNoteOn (const juce::MidiMessage& message) noexcept { return message.isNoteOn (false); }

bool isNoteOff (const juce::MidiMessage& message) noexcept { return message.isNoteOff (true); }
} // namespace

LivePlayer::LivePlayer (PlaybackTiming initialTiming) : timing (initialTiming) {}

//==============================================================================
int LivePlayer::firstIndexAtOrAfter (const juce::MidiMessageSequence& events, double tick) noexcept
{
    // The binary search needs the events sorted by time; when all of them lie before the tick, the
    // result is the event count.
    const auto* first = events.begin();
    const auto* found =
        std::lower_bound (first, events.end(), tick,
                          [] (const EventHolder* holder, double t) { return holder->message.getTimeStamp() < t; });
    return (int) (found - first);
}

// A note-on without a matched note-off counts as held for ever, so it can be chased at any later
// position.
double LivePlayer::endOf (const EventHolder& noteOn) noexcept
{
    return noteOn.noteOffObject != nullptr ? noteOn.noteOffObject->message.getTimeStamp()
                                           : std::numeric_limits<double>::max();
}

// Keeps one holder per note number whatever the channel, and the latest start wins. A note
// starting exactly at the position counts as sounding, one ending there does not. The pointers
// belong to the sequence and are valid only while it lives.
LivePlayer::SoundingAt LivePlayer::notesSoundingAt (const juce::MidiMessageSequence& events, double at) noexcept
{
    SoundingAt sounding {};

    for (const auto* holder : events)
    {
        const auto& message = holder->message;
        if (message.getTimeStamp() > at)
            break;

        if (isNoteOn (message) && endOf (*holder) > at)
            sounding[(size_t) message.getNoteNumber()] = holder;
    }
    return sounding;
}

double LivePlayer::loopPeriod() const noexcept
{
    // Any negative, NaN or infinite grid means no loop.
    const double grid = timing.loopGrid;

    if (!(grid >= 0.0) || !std::isfinite (grid))
        return -1.0;

    // A grid of 0 repeats the sequence over its own length; an empty length never loops, so that
    // no block wraps for ever.
    if (grid == 0.0)
        return sequenceLength > 0.0 ? sequenceLength : -1.0;

    // Rounds the length up to whole grid steps: a length of 5000 on a grid of 3840 loops at 7680.
    // An empty sequence still loops at one step.
    return std::max (grid, std::ceil (sequenceLength / grid) * grid);
}

//==============================================================================
void LivePlayer::setSequence (SequencePtr newSequence, float newVelocity, const StartOptions& options)
{
    SequencePtr old;
    {
        const juce::SpinLock::ScopedLockType guard (lock);

        old = std::exchange (sequence, std::move (newSequence));
        velocity = juce::jlimit (0.0f, 1.0f, newVelocity);
        sequenceLength = sequence != nullptr ? sequence->getEndTime() : 0.0;

        double start = 0.0;
        if (!options.restart && sequence != nullptr && sequenceLength > epsilon)
        {
            // Without a restart the phase carries over, folded into the new length: position 4000
            // in a sequence of 3840 ticks goes on at 160. A result within the tolerance of either
            // end becomes 0, so the first events are not missed.
            start = std::fmod (position, sequenceLength);
            if (start < epsilon || sequenceLength - start < epsilon)
                start = 0.0;
        }
        position = start;
        renderedPosition.store (start);
        sequenceSet.store (sequence != nullptr);

        // Tails from an earlier switch survive only while their note still sounds and their end
        // lies ahead of the new position.
        for (int note = 0; note < numNotes; ++note)
        {
            auto& tail = tails[(size_t) note];
            if (tail.has_value() && (!isSounding (note) || tail->end <= position + epsilon))
                tail.reset();
        }

        keepNotes.reset();
        if (options.keepNotes.has_value())
            for (const int note : *options.keepNotes)
                if (note >= 0 && note < numNotes)
                    keepNotes.set ((size_t) note);

        if (!options.restart && sequence != nullptr)
        {
            // This has to run before ringOldNotesOn, which passes over the notes already marked as
            // kept.
            keepNotesRingingAcrossSwitch();

            if (options.legato && options.chaseWindow.has_value() && old != nullptr)
                ringOldNotesOn (*old, *options.chaseWindow);

            chaseMinimum = options.chaseWindow.value_or (0.0);
            chasePending = options.chaseWindow.has_value();
        }
        else
        {
            chasePending = false;
            for (auto& tail : tails)
                tail.reset();
        }

        // There is no output buffer here, so the note-offs wait for the next renderBlock;
        // keepNotes must stay untouched until then.
        flushPending = true;
    }
    // old is released here, outside the lock.
}

void LivePlayer::keepNotesRingingAcrossSwitch() noexcept
{
    for (int note = 0; note < numNotes; ++note)
        if (tails[(size_t) note].has_value() && tails[(size_t) note]->end > position + epsilon)
            keepNotes.set ((size_t) note);

    // A note the new sequence holds across the switch point rings on without a new attack.
    const auto held = notesSoundingAt (*sequence, position);
    for (int note = 0; note < numNotes; ++note)
    {
        // A note starting at the position itself is not kept, because emitRange is about to strike
        // it.
        const auto* noteOn = held[(size_t) note];
        if (noteOn != nullptr && isSounding (note) && noteOn->message.getTimeStamp() < position - epsilon
            && endOf (*noteOn) > position + epsilon)
            keepNotes.set ((size_t) note);
    }
}

// Lets old notes that are nearly over finish instead of being cut. With a window of 240 at
// position 1000, an old note ending at 1100 has 100 ticks left and gets a tail to 1100; one ending
// at 1300 is left to the flush.
void LivePlayer::ringOldNotesOn (const juce::MidiMessageSequence& old, double chaseWindow) noexcept
{
    const auto oldHeld = notesSoundingAt (old, position);
    const int searchFrom = firstIndexAtOrAfter (*sequence, position - epsilon);

    for (int note = 0; note < numNotes; ++note)
    {
        const auto* noteOn = oldHeld[(size_t) note];
        if (noteOn == nullptr || noteOn->noteOffObject == nullptr || !isSounding (note)
            || keepNotes.test ((size_t) note))
            continue;

        const double end = endOf (*noteOn);
        const double remaining = end - position;
        if (remaining <= epsilon || remaining >= chaseWindow)
            continue;

        // Struck again by the new sequence before its old end: the new note takes over.
        const int channel = soundingChannels[(size_t) note];
        if (isStruckBefore (*sequence, searchFrom, note, channel, end))
            continue;

        keepNotes.set ((size_t) note);
        auto& tail = tails[(size_t) note];
        if (!tail.has_value() || end < tail->end)
            tail = Tail {channel, end};
    }
}

bool LivePlayer::isStruckBefore (const juce::MidiMessageSequence& events, int searchFrom, int note, int channel,
                                 double end) noexcept
{
    for (int index = searchFrom; index < events.getNumEvents(); ++index)
    {
        const auto& message = events.getEventPointer (index)->message;
        if (message.getTimeStamp() >= end - epsilon)
            break;
        if (isNoteOn (message) && message.getNoteNumber() == note && message.getChannel() == channel)
            return true;
    }
    return false;
}

//==============================================================================
void LivePlayer::addMessage (juce::MidiBuffer& out, const juce::MidiMessage& message, int sample)
{
    out.addEvent (message, sample);

    if (!message.isNoteOnOrOff())
        return;

    const auto note = (size_t) message.getNoteNumber();
    // One channel is remembered per note number, so a later strike on another channel replaces the
    // earlier one.
    soundingChannels[note] = isNoteOn (message) ? message.getChannel() : noChannel;
}

void LivePlayer::addScaledEvent (juce::MidiBuffer& out, const juce::MidiMessage& message, int sample)
{
    if (!isNoteOn (message))
    {
        addMessage (out, message, sample);
        return;
    }

    auto scaled = message;
    // A velocity scaled down to 0 makes the message a note-off, and addMessage then records the
    // note as silent.
    scaled.setVelocity (juce::jlimit (0.0f, 1.0f, message.getFloatVelocity() * velocity));
    addMessage (out, scaled, sample);
}

void LivePlayer::flush (juce::MidiBuffer& out, int sample)
{
    for (int note = 0; note < numNotes; ++note)
        if (isSounding (note) && !keepNotes.test ((size_t) note))
            addMessage (out, juce::MidiMessage::noteOff (soundingChannels[(size_t) note], note), sample);
}

void LivePlayer::emitTails (juce::MidiBuffer& out, const BlockClock& clock, double ticksInBlock)
{
    for (int note = 0; note < numNotes; ++note)
    {
        auto& tail = tails[(size_t) note];
        if (!tail.has_value())
            continue;

        if (!isSounding (note))
        {
            tail.reset();
            continue;
        }

        if (tail->end > position + ticksInBlock + epsilon)
            continue;

        // The tail's distance is turned into samples: 10 ticks ahead at 0.25 ticks per sample is
        // sample 40 of the block. This needs position to be still at the block's start.
        const double offset = std::floor (std::max (0.0, tail->end - position) / clock.ticksPerSample);
        const int sample = (int) juce::jlimit ((double) clock.startSample, (double) clock.lastSample,
                                               (double) clock.startSample + offset);
        addMessage (out, juce::MidiMessage::noteOff (tail->channel, note, 1.0f), sample);
        tail.reset();
    }
}

// Strikes notes that began before the position and are still held, as after a switch into the
// middle of a chord. Notes starting at the position are left to emitRange, which would otherwise
// strike them twice, and notes with less than chaseMinimum left are skipped.
void LivePlayer::chase (juce::MidiBuffer& out, int sample)
{
    const auto held = notesSoundingAt (*sequence, position);

    for (int note = 0; note < numNotes; ++note)
    {
        const auto* noteOn = held[(size_t) note];
        if (noteOn == nullptr || isSounding (note))
            continue;

        const double end = endOf (*noteOn);
        if (noteOn->message.getTimeStamp() < position - epsilon && end > position + epsilon
            && end - position >= chaseMinimum)
            addScaledEvent (out, noteOn->message, sample);
    }
}

// Sends the notes in [position, endTick) and moves position to endTick, so an event exactly at the
// end falls to the next range. tickOffset is how far into the block the range begins. Messages
// other than notes are not sent.
void LivePlayer::emitRange (juce::MidiBuffer& out, const BlockClock& clock, double endTick, double tickOffset)
{
    const int count = sequence->getNumEvents();
    int index = firstIndexAtOrAfter (*sequence, position);

    while (index < count)
    {
        const double time = sequence->getEventPointer (index)->message.getTimeStamp();
        if (time >= endTick)
            break;

        int groupEnd = index;
        while (groupEnd < count && sequence->getEventPointer (groupEnd)->message.getTimeStamp() == time)
            ++groupEnd;

        const double offset = std::floor (std::max (0.0, time - position + tickOffset) / clock.ticksPerSample);
        const int sample = (int) juce::jlimit ((double) clock.startSample, (double) clock.lastSample,
                                               (double) clock.startSample + offset);

        // Note-offs of a group go first, so a note ended and struck at one tick sounds again.
        for (int i = index; i < groupEnd; ++i)
            if (const auto& message = sequence->getEventPointer (i)->message; isNoteOff (message))
                addMessage (out, message, sample);
        for (int i = index; i < groupEnd; ++i)
            if (const auto& message = sequence->getEventPointer (i)->message; isNoteOn (message))
                addScaledEvent (out, message, sample);

        index = groupEnd;
    }
    position = endTick;
}

// Returns false once there is nothing left to play: no sequence, an empty one, or a position
// beyond the end of one that does not loop.
bool LivePlayer::renderBlock (juce::MidiBuffer& out, int numSamples, int startSample, NoteOffTarget flushTarget)
{
    if (numSamples == 0)
        return true;

    const juce::SpinLock::ScopedLockType guard (lock);

    bool chaseNow = false;
    if (flushPending)
    {
        // The flush comes before the checks on sequence and tempo, so old notes end even when the
        // player was given a null sequence or time stands still. The caller may direct these
        // note-offs to a buffer other than the one for new notes.
        auto& target = flushTarget.use && flushTarget.buffer != nullptr ? *flushTarget.buffer : out;
        flush (target, startSample);
        flushPending = false;
        keepNotes.reset();
        chaseNow = chasePending;
    }

    if (sequence == nullptr)
    {
        chasePending = false;
        progress.store (-1.0f);
        renderedPosition.store (0.0);
        sequenceSet.store (false);
        return false;
    }

    // At 120 bpm, 48000 Hz and 960 ticks per quarter, 480 samples are 19.2 ticks, or 0.04 per
    // sample.
    const double ticksInBlock =
        timing.sampleRate != 0.0 ? timing.bpm / 60.0 * (numSamples / timing.sampleRate) * timing.ticksPerQuarter : 0.0;
    const double ticksPerSample = ticksInBlock / numSamples;
    // The negated comparison also catches NaN. The position holds still, and the player still
    // reports itself as playing.
    if (!(ticksPerSample > 0.0) || !std::isfinite (ticksPerSample))
        return true;

    const double loopEnd = loopPeriod();
    const BlockClock clock {startSample, startSample + numSamples - 1, ticksPerSample};

    // Tails go in before new notes because MidiBuffer keeps events of one sample in the order they
    // were added, so the note-off precedes a new attack there.
    emitTails (out, clock, ticksInBlock);

    if (chaseNow)
        chase (out, startSample);
    chasePending = false;

    // This may run past the loop end: the loop is at least as long as the sequence, so no events
    // lie beyond it.
    emitRange (out, clock, position + ticksInBlock, 0.0);

    for (int wraps = 0; loopEnd > 0.0 && position >= loopEnd; ++wraps)
    {
        if (wraps == maxWrapsPerBlock)
        {
            // Folding keeps the loop's phase although the skipped repeats are not heard.
            position = std::fmod (position, loopEnd);
            break;
        }

        // With a loop of 3840, a block of 100 ticks from 3800 reaches 3900: the overshoot is 60,
        // so ticks 0 to 60 are played starting 40 ticks into the block.
        const double overshoot = position - loopEnd;
        position = 0.0;
        if (ticksInBlock - overshoot > 0.0)
            emitRange (out, clock, overshoot, ticksInBlock - overshoot);
    }

    bool result = false;
    if (sequence->getNumEvents() == 0)
    {
        progress.store (-1.0f);
    }
    else
    {
        // loopEnd is -1 without a loop, so the sequence's own length then decides when playing is
        // over.
        const double length = std::max (sequenceLength, loopEnd);
        if (!juce::approximatelyEqual (length, 0.0))
            progress.store ((float) (position / length));
        if (length < position)
            progress.store (-1.0f);
        result = length >= position;
    }
    renderedPosition.store (position);
    return result;
}

float LivePlayer::progressAgainst (double lengthTicks) const noexcept
{
    // Reads only published values, so no lock is needed. Position 480 against 1920 gives 0.25, and
    // anything past the length stays at 1.
    if (!sequenceSet.load() || !(lengthTicks > 0.0))
        return -1.0f;
    return (float) juce::jlimit (0.0, 1.0, renderedPosition.load() / lengthTicks);
}

} // namespace Quorel::Playback
