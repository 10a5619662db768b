#include "sequencer/notes/actions/NoteSequenceReattachAction.h"

namespace Quorel::Core::Sequencer
{
NoteSequenceReattachAction::NoteSequenceReattachAction (const ActionContext& ctx, NoteSequence& target) :
    NoteSequenceAction (ctx, target, target.getSortedNotes())
{
}

bool NoteSequenceReattachAction::perform()
{
    sequence->reattach (context);
    return true;
}

bool NoteSequenceReattachAction::undo()
{
    auto quiet = context;
    quiet.notify = false;
    quiet.update = false;
    sequence->detach (quiet);

    reinstateHeldValues();
    quiet.newTransaction = false;
    sequence->replaceNotes (quiet, notes);

    sequence->recompute (context);
    return true;
}

} // namespace Quorel::Core::Sequencer
