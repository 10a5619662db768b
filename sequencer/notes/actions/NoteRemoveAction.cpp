/*
 * Takes the held notes out of the sequence; undo resets them to their recorded values before
 * adding them back.
 */
#include "sequencer/notes/actions/NoteRemoveAction.h"

namespace Quorel::Core::Sequencer
{

bool NoteRemoveAction::perform()
{
    sequence->removeNoteSelection (context, notes);
    return true;
}

bool NoteRemoveAction::undo()
{
    reinstateHeldValues();
    sequence->addNoteSelection (context, notes);
    return true;
}

} // namespace Quorel::Core::Sequencer
