#include "sequencer/notes/actions/NoteSequenceReattachAction.h"

namespace Quorel::Core::Sequencer
{
NoteSequenceReattachAction::NoteSequenceReattachAction (const ActionContext& ctx, NoteSequence& target) :
    NoteSequenceAction (ctx, target, target.getSortedNotes()), before (NoteSequenceDetachState::capture (target))
{
}

bool NoteSequenceReattachAction::perform()
{
    sequence->reattach (context);
    return true;
}

bool NoteSequenceReattachAction::undo()
{
    // Not a fresh detach: that would make modifiers the clip no longer had and set flags it did not carry.
    before.applyTo (*sequence, context);

    reinstateHeldValues();
    replaceNotesAndRecompute (notes);
    return true;
}

} // namespace Quorel::Core::Sequencer
