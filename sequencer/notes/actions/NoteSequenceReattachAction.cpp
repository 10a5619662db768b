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

    auto quiet = context;
    quiet.notify = false;
    quiet.update = false;
    quiet.newTransaction = false;
    reinstateHeldValues();
    sequence->replaceNotes (quiet, notes);

    // The notes were replaced, so the played notes are worked out again whatever the context says.
    auto updating = context;
    updating.update = true;
    sequence->recompute (updating);
    return true;
}

} // namespace Quorel::Core::Sequencer
