#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"

namespace Quorel::Core::Sequencer
{

/** Removes notes from a sequence; undo puts the same notes back. */
class NoteRemoveAction : public NoteSequenceAction
{
public:
    using NoteSequenceAction::NoteSequenceAction;

    bool perform() override;
    bool undo() override;
};

} // namespace Quorel::Core::Sequencer
