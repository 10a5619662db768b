#pragma once

#include "sequencer/notes/actions/NoteSequenceChordDestructiveAction.h"

namespace Quorel::Core::Sequencer
{

/** Removes from the shaped chord every note on the key of one of the shown notes. */
class NoteSequenceChordDestructiveDeleteAction : public NoteSequenceChordDestructiveAction
{
public:
    NoteSequenceChordDestructiveDeleteAction (const ActionContext& ctx, NoteSequence& target,
                                              const std::vector<TransformedNote>& shownNotes);

private:
    static NoteSequence::NoteList without (NoteSequence& target, const std::vector<TransformedNote>& shownNotes);
};

} // namespace Quorel::Core::Sequencer
