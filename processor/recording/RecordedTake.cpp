/*
 * Turns a take into one new clip on its track that replaces the clips in the recorded range. The
 * range is converted to ticks and, given a positive bar length, widened to whole bars; the track
 * is then split there. Old notes are copied into the new clip first and the recorded segments over
 * them, all placed relative to the range's start. Only after that are the old clips deleted and
 * the new one attached, within the same scoped transaction.
 */
#include "processor/recording/RecordedTake.h"

#include "playback/live/MidiTrackRecorder.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "transforms/modifiers/Humanize.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Quorel::Plugin
{

namespace
{
// Recorder positions count quarter notes, clip positions ticks: 2.5 becomes 2400.
constexpr double recordingTicksPerQuarterNote = 960.0;
constexpr int quantizeOnSixteenths = 12;

/** Copies the notes of the source's content [from, to) into the target, moved to start at at and
    cut at targetEnd; a note that lasts to its clip's end ends at to. */
void copyClipNotes (const Core::Sequencer::NoteSequence& source, double from, std::optional<double> to,
                    Core::Sequencer::NoteSequence& target, double at, double targetEnd,
                    const Core::Sequencer::ActionContext& ctx)
{
    for (const auto& note : source.getSortedNotes())
    {
        // The start alone decides: a note that begins before from is left out even if it sounds
        // into the range, and one exactly at to is out as well.
        if (note->start < from || (to.has_value() && note->start >= *to))
            continue;

        // For example, from 960, at 1920 and a note at 1440 give 2400.
        const double newStart = at + note->start - from;
        if (newStart < 0.0 || newStart >= targetEnd)
            continue;

        // A negative length marks a note that lasts to its clip's end. Without to it gets no
        // length here and is dropped below.
        double noteEnd = note->length < 0.0 ? to.value_or (note->start) : note->start + note->length;
        if (to.has_value())
            noteEnd = std::min (noteEnd, *to);

        const double length = std::min (noteEnd - note->start, targetEnd - newStart);
        // Written as a negation so that NaN is rejected too.
        if (!(length > 0.0))
            continue;

        // Clearing the same key first lets the note copied later win, so recorded notes replace
        // old ones of their pitch where they overlap.
        target.clearRange (newStart, length, note->key, ctx);
        target.createNote ({note->key, note->velocity, newStart, length}, ctx);
    }
}
} // namespace

void RecordedTake::write (Core::Sequencer::Arrangement& main, Core::Sequencer::Track& track,
                          std::pair<double, double> recordedRange, double barBeats,
                          const std::vector<MidiSequenceRecorder::RecordingSegment>& segments,
                          Core::Sequencer::UndoManager& undoManager)
{
    namespace Sequencer = Core::Sequencer;

    const auto [first, last] = recordedRange;
    double start = std::max (0.0, first * recordingTicksPerQuarterNote);
    double end = std::max (0.0, last * recordingTicksPerQuarterNote);

    if (const double grid = barBeats * recordingTicksPerQuarterNote; grid > 0.0)
    {
        // With 4 beats to the bar the grid is 3840: a take from 5.5 to 9 quarter notes, 5280 to
        // 8640, becomes 3840 to 11520.
        start = std::floor (start / grid) * grid;
        end = std::ceil (end / grid) * grid;
    }

    const double length = end - start;
    // An empty range ends here, before the arrangement is changed.
    if (!(length > 0.0))
        return;

    const Sequencer::ScopedTransaction scope (undoManager, "Record User Track");
    const Sequencer::ActionContext ctx;

    const auto inside = track.splitAndGetClipUidsInInterval (start, length, 0.0, ctx);
    const auto recordedUid = main.createNoteSequenceClip ("Recorded", false, ctx);
    const auto recorded = main.getClip (recordedUid);
    auto* target = recorded != nullptr ? recorded->getNoteSequence() : nullptr;
    if (target == nullptr)
        return;

    for (const auto clipUid : inside)
    {
        const auto clip = clipUid != recordedUid ? main.getClip (clipUid) : nullptr;
        const auto* notes = clip != nullptr ? clip->getNoteSequence() : nullptr;
        const auto meta = track.getClipMeta (clipUid);

        // Only the part of the content that the clip shows is copied. A clip at 4800 in a range
        // from 3840 lands at 960.
        if (notes != nullptr && meta.has_value())
            copyClipNotes (*notes, meta->contentOffset, meta->contentOffset + meta->timeInterval.length, *target,
                           meta->timeInterval.start - start, length, ctx);
    }

    for (const auto& segment : segments)
    {
        if (segment.sequence == nullptr)
            continue;

        // The temporary clip holds the segment's notes so that they pass through the same cuts as
        // the old ones.
        const auto tempUid = main.createNoteSequenceClip ("temp", false, ctx);
        if (const auto temp = main.getClip (tempUid); temp != nullptr && temp->getNoteSequence() != nullptr)
        {
            const double segmentStart = segment.startPpq * recordingTicksPerQuarterNote;
            ::Quorel::Playback::addRecordedNotesToSequence (*temp->getNoteSequence(), *segment.sequence, -segmentStart);
            // A segment at 5.5 quarter notes in a range from 3840 is placed at 1440; without to,
            // only the range's length cuts its notes.
            copyClipNotes (*temp->getNoteSequence(), 0.0, std::nullopt, *target, segmentStart - start, length, ctx);
        }
        main.deleteClip (tempUid, ctx);
    }

    // The old clips had to last until here, since their notes were read above.
    for (const auto clipUid : inside)
        main.deleteClip (clipUid, ctx);

    track.attachClip (recordedUid, start, length, ctx);

    using Humanize = Sequencer::Humanize::Transform;
    // Quantizing is set on the clip's transform, so the stored notes keep their played times; a
    // clip without that transform stays unquantized.
    if (const auto humanize = target->getAttachedTransformOfType (typeid (Humanize), true).lock())
    {
        humanize->getProperties().set<int> (Humanize::modeKey, Humanize::modeQuantize, ctx);
        humanize->getProperties().set<int> (Humanize::resolutionKey, quantizeOnSixteenths, ctx);
    }
}

} // namespace Quorel::Plugin
