/*
 * Swaps the sequence's whole content for the held notes, and restores the kept snapshot on undo.
 */
#include "sequencer/notes/actions/NoteReplaceAction.h"

namespace Quorel::Core::Sequencer
{

bool NoteReplaceAction::perform()
{
    reinstateHeldValues();
    sequence->replaceNotes (context, notes);
    return true;
}

bool NoteReplaceAction::undo()
{
    // A copy is changed so that a later redo still uses the action's own notify setting.
    auto quiet = context;
    quiet.notify = false;
    restoreKeptCopy (quiet);
    return true;
}

} // namespace Quorel::Core::Sequencer
