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
    auto latestEnd = notes.front().start + notes.front().length;

    for (const auto& note : notes)
        latestEnd = std::max (latestEnd, note.start + note.length);

    const auto clipEnd = roundUpToResolution (latestEnd);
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

        double span = 0.0;

        for (auto& note : pattern)
        {
            if (fromChord || groupEnd > note.start)
            {
                note.beforeGroupEnd = groupEnd > note.start;
                span = std::max (span, note.start + note.length);
            }
        }

        if (resolution != -1.0)
            span = std::ceil (span / resolution) * resolution;

        if (!isGlobalMotion)
            Timing::apply (pattern);

        std::vector<TransformedNote> output;

        if (span > 0.0)
        {
            auto phase = std::fmod (groupStart - origin, span);
            const auto offset = getDefaultOffsetTicks();
            const auto needed = offset + groupLength;

            // A pattern far shorter than its chord would be laid out an endless number of times.
            if (needed / span > maxPasses)
                return false;

            if (needed > 0.0)
            {
                const auto cutoff = isLast ? groupEnd : groupEnd + offset;
                const auto limit = extendsToClipEnd() ? clipEnd : groupEnd;
                double laid = 0.0;

                do
                {
                    for (const auto& note : pattern)
                    {
                        if (note.start < std::max (offset + phase, 0.0))
                            continue;

                        const auto at = note.start - phase + groupStart + laid;
                        auto length = note.length;

                        if (!fromChord)
                        {
                            if (at >= cutoff)
                                continue;

                            length = std::min (limit, at + note.length) - at;
                        }

                        if (length <= 0.0)
                            continue;

                        auto copy = note;
                        copy.start = at - groupStart;
                        copy.length = length;

                        if (laid > 0.0)
                            copy.repeat = true;

                        output.push_back (copy);
                    }

                    laid += span - phase;
                    phase = 0.0;
                } while (laid < needed);
            }
        }

        const auto gapFollows = isLast || groupEnd != groups[i + 1].front().start;

        if (gapFollows && dropsShortTailNotes())
            output.erase (std::remove_if (output.begin(), output.end(),
                                          [groupLength] (const TransformedNote& note) {
                                              return note.start + note.length == groupLength
                                                     && note.length <= shortTailTicks;
                                          }),
                          output.end());

        if (keepsSourceNotes())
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

        for (auto& note : output)
            note.start += groupStart;

        result.insert (result.end(), output.begin(), output.end());
    }

    notes = std::move (result);
    return true;
}

} // namespace Quorel::Core::Sequencer
