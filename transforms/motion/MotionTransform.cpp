#include "transforms/motion/MotionTransform.h"

#include "transforms/core/NoteListHelpers.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Sequencer
{
namespace
{
constexpr double shortTailTicks = 120.0;
constexpr double maxPasses = 65536.0;

double findLatestEnd (const std::vector<TransformedNote>& notes)
{
    auto latestEnd = notes.front().start + notes.front().length;

    for (const auto& note : notes)
        latestEnd = std::max (latestEnd, note.start + note.length);

    return latestEnd;
}

/** Marks which rendered notes start before the chord ends and returns the span the pattern covers:
    the latest end of those notes, or of every note of a chord sequence.
*/
double markNotesBeforeGroupEnd (std::vector<TransformedNote>& pattern, bool fromChord, double groupEnd)
{
    double span = 0.0;

    for (auto& note : pattern)
    {
        if (fromChord || groupEnd > note.start)
        {
            note.beforeGroupEnd = groupEnd > note.start;
            span = std::max (span, note.start + note.length);
        }
    }

    return span;
}

/** Where one chord's pattern is laid out, in the clip's ticks. */
struct PatternWindow
{
    double origin = 0.0;
    double groupStart = 0.0;
    double groupLength = 0.0;
    double offset = 0.0;
    /** Unless from a chord sequence, notes starting here or later are left out... */
    double cutoff = 0.0;
    /** ...and the others end here at the latest. */
    double limit = 0.0;
    bool fromChord = false;
};

/** Repeats the pattern, every span ticks from the clip's origin, until it covers the chord and the
    offset; notes come out relative to the chord's start. False when that takes too many passes.
*/
bool layPattern (std::vector<TransformedNote>& output, const std::vector<TransformedNote>& pattern, double span,
                 const PatternWindow& window)
{
    auto phase = std::fmod (window.groupStart - window.origin, span);
    const auto needed = window.offset + window.groupLength;

    // A pattern far shorter than its chord would be laid out an endless number of times.
    if (needed / span > maxPasses)
        return false;

    if (!(needed > 0.0))
        return true;

    double laid = 0.0;

    do
    {
        for (const auto& note : pattern)
        {
            if (note.start < std::max (window.offset + phase, 0.0))
                continue;

            const auto at = note.start - phase + window.groupStart + laid;
            auto length = note.length;

            if (!window.fromChord)
            {
                if (at >= window.cutoff)
                    continue;

                length = std::min (window.limit, at + note.length) - at;
            }

            if (length <= 0.0)
                continue;

            auto copy = note;
            copy.start = at - window.groupStart;
            copy.length = length;

            if (laid > 0.0)
                copy.repeat = true;

            output.push_back (copy);
        }

        laid += span - phase;
        phase = 0.0;
    } while (laid < needed);

    return true;
}

void dropShortTailNotes (std::vector<TransformedNote>& output, double groupLength)
{
    output.erase (std::remove_if (output.begin(), output.end(),
                                  [groupLength] (const TransformedNote& note)
                                  { return note.start + note.length == groupLength && note.length <= shortTailTicks; }),
                  output.end());
}

/** Adds the chord's own notes, each sounding until the pattern first plays its key. */
void addSourceNotes (std::vector<TransformedNote>& output, const std::vector<TransformedNote>& sourceNotes)
{
    sortAndDedupeNotes (output);
    const auto rendered = output;

    for (const auto& source : sourceNotes)
    {
        auto length = source.length;
        const auto same = std::find_if (rendered.begin(), rendered.end(),
                                        [&source] (const auto& note) { return note.key == source.key; });

        if (same != rendered.end())
            length = same->start;

        if (length > 0.0)
        {
            auto copy = source;
            copy.start = 0.0;
            copy.length = length;
            output.push_back (copy);
        }
    }

    sortNotes (output);
    trimNotesToNextSamePitch (output, false);
}
} // namespace

bool MotionTransform::isMotion (const Transform& other) const
{
    return dynamic_cast<const MotionTransform*> (&other) != nullptr;
}

double MotionTransform::roundUpToResolution (double ticks) const
{
    const auto resolution = getResolution();
    return resolution == -1.0 ? ticks : std::ceil (ticks / resolution) * resolution;
}

bool MotionTransform::hasConsistentChordLinks (const std::vector<TransformedNote>& notes)
{
    if (notes.empty())
        return true;

    const auto fromChord = notes.front().fromChordSequence;
    return std::all_of (notes.begin(), notes.end(),
                        [fromChord] (const TransformedNote& note)
                        { return !note.chord.expired() && note.fromChordSequence == fromChord; });
}

bool MotionTransform::apply (std::vector<TransformedNote>& notes)
{
    if (!hasConsistentChordLinks (notes) || notes.empty())
        return false;

    sortNotes (notes);

    if (notes.front().length < 0.0)
        return renderPattern (notes);

    return generateNotes (notes);
}

bool MotionTransform::generateNotes (std::vector<TransformedNote>& notes)
{
    if (notes.empty())
        return false;

    const auto fromChord = notes.front().fromChordSequence;
    const auto origin = notes.front().start;
    const auto clipEnd = roundUpToResolution (findLatestEnd (notes));
    auto groups = groupTransformedNotesByChord (notes);
    const auto resolution = getResolution();
    const auto isGlobalMotion = getProperties().get<bool> (globalKey, false);
    std::vector<TransformedNote> result;

    for (size_t i = 0; i < groups.size(); ++i)
    {
        auto& pattern = groups[i];
        const bool isLast = i + 1 == groups.size();
        const auto groupStart = pattern.front().start;
        const auto groupLength = pattern.front().length;
        const auto groupEnd = groupStart + groupLength;

        if (groupEnd == -1.0)
            return false;

        const auto sourceNotes = pattern;

        // The kind's answer is not needed: an empty pattern is what refuses.
        renderPattern (pattern);

        if (pattern.empty())
            return false;

        auto span = markNotesBeforeGroupEnd (pattern, fromChord, groupEnd);

        if (resolution != -1.0)
            span = std::ceil (span / resolution) * resolution;

        if (!isGlobalMotion)
            Timing::apply (pattern);

        std::vector<TransformedNote> output;

        if (span > 0.0)
        {
            const auto offset = getDefaultOffsetTicks();
            PatternWindow window;
            window.origin = origin;
            window.groupStart = groupStart;
            window.groupLength = groupLength;
            window.offset = offset;
            window.cutoff = isLast ? groupEnd : groupEnd + offset;
            window.limit = extendsToClipEnd() ? clipEnd : groupEnd;
            window.fromChord = fromChord;

            if (!layPattern (output, pattern, span, window))
                return false;
        }

        const auto gapFollows = isLast || groupEnd != groups[i + 1].front().start;

        if (gapFollows && dropsShortTailNotes())
            dropShortTailNotes (output, groupLength);

        if (keepsSourceNotes())
            addSourceNotes (output, sourceNotes);

        for (auto& note : output)
            note.start += groupStart;

        result.insert (result.end(), output.begin(), output.end());
    }

    notes = std::move (result);
    return true;
}

} // namespace Quorel::Core::Sequencer
