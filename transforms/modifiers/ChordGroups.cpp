/*
 * Cuts a note list into runs of one chord, passes each run to a callback as its own vector and
 * joins what comes back, so the callback may add or drop notes.
 */
#include "transforms/modifiers/ChordGroups.h"

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
bool transformChordGroups (std::vector<TransformedNote>& notes,
                           const std::function<bool (std::vector<TransformedNote>&)>& transformChord)
{
    std::vector<TransformedNote> result;
    result.reserve (notes.size());
    auto allApplied = true;
    size_t i = 0;

    while (i < notes.size())
    {
        const auto chord = notes[i].chord.lock();
        std::vector<TransformedNote> group;

        while (i < notes.size() && notes[i].chord.lock() == chord)
            group.push_back (notes[i++]);

        // The call stands first in the &&, so a failed run does not keep later ones from being
        // transformed.
        if (chord != nullptr)
            allApplied = transformChord (group) && allApplied;

        result.insert (result.end(), group.begin(), group.end());
    }

    notes = std::move (result);
    return allApplied;
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
