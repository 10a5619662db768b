#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

namespace Quorel::Core::Sequencer
{

/** Sets one field (a member of Note) to one value on notes of a sequence. The notes are looked up
    by uid on every perform, so a redo reaches the notes the sequence holds after an undo; undo
    restores the copy kept when the action was made.
*/
template <typename Value, auto field>
class NoteFieldAction : public NoteChangeAction
{
public:
    NoteFieldAction (const ActionContext& ctx, NoteSequence& target, NoteSequence::NoteList notesToChange,
                     Value newValue) :
        NoteChangeAction (ctx, target, std::move (notesToChange)),
        value (newValue)
    {
    }

    bool perform() override
    {
        for (const auto& held : notes)
            if (auto note = sequence->getNote (held->getId()))
                (*note).*field = value;

        sequence->reapplyTransforms();

        if (context.notify)
            notify();

        return true;
    }

    bool undo() override
    {
        restoreKeptCopy (context);
        return true;
    }

private:
    Value value;
};

} // namespace Quorel::Core::Sequencer
