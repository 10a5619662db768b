#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

namespace Quorel::Core::Sequencer
{

/** Sets one length on notes of a sequence. The notes are looked up by uid on every perform, so a
    redo reaches the notes the sequence holds after an undo.
*/
class NoteSetLengthAction : public NoteChangeAction
{
public:
    NoteSetLengthAction (const ActionContext& ctx, NoteSequence& target, NoteSequence::NoteList notesToChange,
                         double newLength);

    bool perform() override;
    bool undo() override;

private:
    double length;
};

} // namespace Quorel::Core::Sequencer
