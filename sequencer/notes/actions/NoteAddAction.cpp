/*
 * Adds the held notes to the sequence, first resetting them to their recorded values so that a
 * redo adds them unchanged.
 */
#include "sequencer/notes/actions/NoteAddAction.h"

namespace Quorel::Core::Sequencer
{

bool NoteAddAction::perform()
{
    reinstateHeldValues();
    sequence->addNoteSelection (context, notes);
    return true;
}

bool NoteAddAction::undo()
{
    sequence->removeNoteSelection (context, notes);
    return true;
}

} // namespace Quorel::Core::Sequencer
