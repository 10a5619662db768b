#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

#include <cstdint>

namespace Quorel::Core::Sequencer
{

/** Sets one velocity on notes of a sequence. The notes are looked up by uid on every perform, so a
    redo reaches the notes the sequence holds after an undo.
*/
class NoteSetVelocityAction : public NoteChangeAction
{
public:
    NoteSetVelocityAction (const ActionContext& ctx, NoteSequence& target, NoteSequence::NoteList notesToChange,
                           std::uint8_t newVelocity);

    bool perform() override;
    bool undo() override;

private:
    std::uint8_t velocity;
};

} // namespace Quorel::Core::Sequencer
