#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"

namespace Quorel::Core::Sequencer
{
/** Gives a sequence back to its master track; undo detaches it again with the notes it had. */
class NoteSequenceReattachAction : public NoteSequenceAction
{
public:
    NoteSequenceReattachAction (const ActionContext& ctx, NoteSequence& target);

    bool perform() override;
    bool undo() override;
};

} // namespace Quorel::Core::Sequencer
