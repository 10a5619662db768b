/*
 * Orders, thins, trims and groups lists of transformed notes. One comparison, start before key,
 * underlies both the sort and the de-duplication, which sorts so that doubles become neighbours.
 * Trimming and grouping do not sort but work on the order they are given, so the caller must sort
 * first where time order matters.
 */
#include "transforms/core/NoteListHelpers.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
namespace
{
bool comesBefore (const TransformedNote& x, const TransformedNote& y)
{
    return x.start < y.start || (x.start == y.start && x.key < y.key);
}
} // namespace

void sortNotes (std::vector<TransformedNote>& notes, bool descending)
{
    // Stability decides which double survives sortAndDedupeNotes: of two notes with equal start
    // and key, the one that came first in the list stays first and is kept.
    std::stable_sort (notes.begin(), notes.end(), comesBefore);

    // The reverse of note order: equal notes also end up reversed.
    if (descending)
        std::reverse (notes.begin(), notes.end());
}

void sortAndDedupeNotes (std::vector<TransformedNote>& notes)
{
    sortNotes (notes);

    const auto last = std::unique (notes.begin(), notes.end(),
                                   [] (const TransformedNote& kept, const TransformedNote& next)
                                   { return kept.start == next.start && kept.key == next.key; });
    notes.erase (last, notes.end());
}

void trimNotesToNextSamePitch (std::vector<TransformedNote>& notes, bool legato)
{
    for (size_t i = 0; i < notes.size(); ++i)
    {
        for (size_t j = i + 1; j < notes.size(); ++j)
        {
            if (notes[j].key != notes[i].key)
                continue;

            // With the same key at 0 and 960, a length of 1200 becomes 960 either way, while 480
            // stays 480 without legato and grows to 960 with it.
            auto gap = notes[j].start - notes[i].start;

            if (!legato)
                gap = std::min (gap, notes[i].length);

            // Notes that start together, or a later entry that starts earlier, leave the length as
            // it is, so no note is cut to zero or below.
            if (gap > 0.0)
                notes[i].length = gap;

            break;
        }
    }
}

std::vector<std::vector<TransformedNote>> groupTransformedNotesByChord (const std::vector<TransformedNote>& notes)
{
    std::vector<std::vector<TransformedNote>> groups;
    size_t i = 0;

    while (i < notes.size())
    {
        const auto chord = notes[i].chord.lock();

        // Groups already collected are discarded too, so the caller gets a complete grouping or
        // none.
        if (chord == nullptr)
            return {};

        auto& group = groups.emplace_back();

        // A chord that returns after another one opens a second group.
        while (i < notes.size() && notes[i].chord.lock() == chord)
            group.push_back (notes[i++]);
    }

    return groups;
}

bool endsAfter (const TransformedNote& note, const TransformedNote& other)
{
    return other.start + other.length > note.start + note.length;
}

bool containsPitch (const std::vector<TransformedNote>& notes, std::uint8_t pitch)
{
    return std::any_of (notes.begin(), notes.end(), [pitch] (const auto& note) { return note.key == pitch; });
}

} // namespace Quorel::Core::Sequencer
