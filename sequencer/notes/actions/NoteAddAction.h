#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"

namespace Quorel::Core::Sequencer
{

/** Adds notes to a sequence; undo removes them. */
class NoteAddAction : public NoteSequenceAction
{
public:
    using NoteSequenceAction::NoteSequenceAction;

    bool perform() override;
    bool undo() override;
};

} // namespace Quorel::Core::Sequencer
