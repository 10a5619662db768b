#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

namespace Quorel::Core::Sequencer
{

/** Replaces every note of a sequence by new ones; undo brings the old notes back without notifying. */
class NoteReplaceAction : public NoteChangeAction
{
public:
    using NoteChangeAction::NoteChangeAction;

    bool perform() override;
    bool undo() override;
};

} // namespace Quorel::Core::Sequencer
