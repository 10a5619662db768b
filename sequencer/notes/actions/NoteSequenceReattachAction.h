#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"
#include "sequencer/notes/actions/NoteSequenceDetachState.h"

namespace Quorel::Core::Sequencer
{
/** Gives a sequence back to its master track.

    Undo gives the sequence back exactly as the action found it: its own notes, the "detached"
    flag, the attached transforms and their detached-clip flags. Redo reattaches it again.
*/
class NoteSequenceReattachAction : public NoteSequenceAction
{
public:
    NoteSequenceReattachAction (const ActionContext& ctx, NoteSequence& target);

    bool perform() override;
    bool undo() override;

private:
    NoteSequenceDetachState before;
};

} // namespace Quorel::Core::Sequencer
