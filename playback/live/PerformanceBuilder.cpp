/*
 * Carries a held chord from the audio thread to the message thread and a finished MIDI pattern
 * back. post fills a one-item request slot and raises a flag; the timer sees the flag and runs
 * build, which sends the notes through the motion transform and leaves the result in a one-item
 * pattern slot for take. The audio side only tries the locks, so a call can come back empty-handed
 * but does not wait. A newer item overwrites one not yet collected, and the serial is copied
 * through unchanged.
 */
#include "playback/live/PerformanceBuilder.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/notes/Note.h"
#include "sequencer/notes/TransformedNote.h"

#include <algorithm>

namespace Quorel::Playback
{

void PerformanceBuilder::NoteList::set (int key, int velocity) noexcept
{
    for (int i = 0; i < size; ++i)
        if (keys[(size_t) i] == key)
        {
            velocities[(size_t) i] = (std::uint8_t) velocity;
            return;
        }

    // Distinct keys from 0 to 127 just fit; once the list is full, a new key is dropped silently.
    if (size < maxNotes)
    {
        keys[(size_t) size] = (std::uint8_t) key;
        velocities[(size_t) size] = (std::uint8_t) velocity;
        ++size;
    }
}

void PerformanceBuilder::NoteList::remove (int key) noexcept
{
    for (int i = 0; i < size; ++i)
        if (keys[(size_t) i] == key)
        {
            // Both arrays shift together, so a key and its velocity keep the same index and the
            // press order survives: removing 64 from 60, 64, 67 leaves 60, 67.
            std::copy (keys.begin() + i + 1, keys.begin() + size, keys.begin() + i);
            std::copy (velocities.begin() + i + 1, velocities.begin() + size, velocities.begin() + i);
            --size;
            return;
        }
}

//==============================================================================
PerformanceBuilder::PerformanceBuilder() { startTimer (buildPollMs); }

PerformanceBuilder::~PerformanceBuilder() { stopTimer(); }

void PerformanceBuilder::setMotionTransform (const MotionPtr& transform)
{
    {
        const juce::SpinLock::ScopedLockType lock (motionLock);
        motion = transform;
    }
    // Called after the lock's scope has ended: refresh takes motionLock again, and a SpinLock is
    // not re-entrant.
    refresh();
}

PerformanceBuilder::MotionPtr PerformanceBuilder::getMotionTransform() const
{
    // Only the weak pointer is copied under the lock. The result is null once the transform's
    // owner has let it go; otherwise it keeps the transform alive while the caller works with it.
    std::weak_ptr<Core::Sequencer::MotionTransform> copy;
    {
        const juce::SpinLock::ScopedLockType lock (motionLock);
        copy = motion;
    }
    return copy.lock();
}

void PerformanceBuilder::refresh()
{
    const auto transform = getMotionTransform();
    motionEffective.store (transform != nullptr && transform->isEffective());

    // Only this thread touches the list, so no lock is held while sequences are freed.
    std::erase_if (retained, [] (const SequencePtr& s) { return s.use_count() == 1; });
}

std::shared_ptr<juce::MidiMessageSequence>
PerformanceBuilder::makeSequence (Core::Sequencer::MotionTransform& transform, const NoteList& notes,
                                  std::shared_ptr<Core::Sequencer::Chord>& chord)
{
    if (notes.empty())
    {
        chord.reset();
        return nullptr;
    }

    std::vector<std::uint8_t> keys (notes.keys.begin(), notes.keys.begin() + notes.size);
    chord = std::make_shared<Core::Sequencer::Chord> (keys);

    std::vector<Core::Sequencer::TransformedNote> transformed;
    transformed.reserve ((size_t) notes.size);
    for (int i = 0; i < notes.size; ++i)
    {
        // Held notes are open: the pattern runs for as long as they are held.
        Core::Sequencer::Note note (1, 0.0, -1.0, notes.keys[(size_t) i], notes.velocities[(size_t) i]);
        note.chord = chord;
        transformed.emplace_back (note, false);
    }

    if (!transform.applyIfEnabled (transformed, false))
        return nullptr;

    auto sequence = std::make_shared<juce::MidiMessageSequence>();
    for (const auto& note : transformed)
    {
        sequence->addEvent (juce::MidiMessage::noteOn (1, note.key, note.velocity), note.start);
        // A negative length means the note stays open and gets no note-off; a note at 240 with
        // length 120 ends at 360.
        if (note.length >= 0.0)
            sequence->addEvent (juce::MidiMessage::noteOff (1, note.key, note.velocity), note.start + note.length);
    }
    sequence->updateMatchedPairs();
    return sequence;
}

bool PerformanceBuilder::post (const NoteList& notes, bool keepPosition, std::uint32_t serial) noexcept
{
    {
        const juce::SpinLock::ScopedTryLockType lock (requestLock);
        if (!lock.isLocked())
            return false;

        // A restart (false) in a request still pending wins over a newer true; with nothing
        // pending the new value stands. This must read requestPending before it is set below.
        request.keepPosition = keepPosition && (!requestPending || request.keepPosition);
        request.notes = notes;
        request.serial = serial;
        requestPending = true;
    }
    requestWaiting.store (true);
    return true;
}

std::optional<PerformanceBuilder::Pattern> PerformanceBuilder::take() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (patternLock);
    if (!lock.isLocked() || !pattern.has_value())
        return std::nullopt;

    auto taken = std::move (pattern);
    // An optional that was moved from still counts as holding a value, so without the reset the
    // next take would hand out a pattern with no sequence.
    pattern.reset();
    return taken;
}

void PerformanceBuilder::timerCallback()
{
    // The flag is cleared before building, so a chord posted meanwhile raises it again for the
    // next tick.
    if (requestWaiting.exchange (false))
        build();
}

void PerformanceBuilder::build()
{
    Request next;
    {
        const juce::SpinLock::ScopedLockType lock (requestLock);
        // buildNow may already have taken the request while the flag was still raised.
        if (!requestPending)
            return;
        next = request;
        requestPending = false;
    }

    refresh();
    const auto transform = getMotionTransform();
    if (transform == nullptr)
        return;

    auto sequence = makeSequence (*transform, next.notes, performanceChord);
    if (sequence == nullptr)
        return;

    Pattern built;
    // The motion's step or pattern cycle; negative when its pattern does not loop.
    built.loopGrid = transform->getResolution();
    // A single note-off is enough to make the pattern not open-ended; a note-on with velocity 0
    // counts as one.
    built.openEnded = sequence->getNumEvents() > 0
                      && std::none_of (sequence->begin(), sequence->end(),
                                       [] (const auto* event) { return event->message.isNoteOff (true); });
    built.keepPosition = next.keepPosition;
    built.serial = next.serial;
    built.sequence = std::move (sequence);

    // Kept here first, so the lock is held only to hand the pattern over.
    retained.push_back (built.sequence);
    const juce::SpinLock::ScopedLockType lock (patternLock);
    // An untaken pattern replaced here is not freed under the lock, because the retained list
    // still refers to its sequence.
    pattern = std::move (built);
}

} // namespace Quorel::Playback
