#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"

namespace Quorel::Core::Sequencer
{
/** Freezes what a sequence plays into its own notes, with the effect of its transforms taken out;
    undo reattaches it.
*/
class NoteSequenceDetachAction : public NoteSequenceAction
{
public:
    NoteSequenceDetachAction (const ActionContext& ctx, NoteSequence& target);

    bool perform() override;
    bool undo() override;

private:
    NoteSequence::NoteList ownNotes;
};

} // namespace Quorel::Core::Sequencer
