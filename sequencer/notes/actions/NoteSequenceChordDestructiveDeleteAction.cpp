/*
 * Filters a copy of the shaped chord before the base constructor runs, matching by key since the
 * copies carry new uids.
 */
#include "sequencer/notes/actions/NoteSequenceChordDestructiveDeleteAction.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{

NoteSequenceChordDestructiveDeleteAction::NoteSequenceChordDestructiveDeleteAction (
    const ActionContext& ctx, NoteSequence& target, const std::vector<TransformedNote>& shownNotes) :
    NoteSequenceChordDestructiveAction (ctx, target, without (target, shownNotes))
{
}

NoteSequence::NoteList
NoteSequenceChordDestructiveDeleteAction::without (NoteSequence& target, const std::vector<TransformedNote>& shownNotes)
{
    auto result = copyShapedChord (target);
    // With copies on 60, 64 and 64 and one shown note on 64, both 64s go and 60 stays.
    result.erase (std::remove_if (result.begin(), result.end(),
                                  [&shownNotes] (const auto& note) { return hasKeyOf (*note, shownNotes); }),
                  result.end());
    return result;
}

} // namespace Quorel::Core::Sequencer
