#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"
#include "sequencer/notes/actions/NoteSequenceDetachState.h"

#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer
{
/** Freezes what a sequence plays into its own notes, with the effect of its transforms taken out.

    Undo gives the sequence back exactly as the action found it: its own notes, the "detached"
    flag, the attached transforms (global ones included) and their detached-clip flags; the
    modifiers the detach created leave the project. Redo restores the detached state the first
    perform made, with the same notes and modifiers.
*/
class NoteSequenceDetachAction : public NoteSequenceAction
{
public:
    NoteSequenceDetachAction (const ActionContext& ctx, NoteSequence& target);

    bool perform() override;
    bool undo() override;

private:
    NoteSequence::NoteList ownNotes;
    NoteSequenceDetachState before, after;
    std::vector<std::shared_ptr<Transform>> createdModifiers;
    bool performed = false;
};

} // namespace Quorel::Core::Sequencer
