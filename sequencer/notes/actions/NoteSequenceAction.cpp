#include "sequencer/notes/actions/NoteSequenceAction.h"

namespace Quorel::Core::Sequencer
{

NoteSequenceAction::NoteSequenceAction (const ActionContext& ctx, NoteSequence& target,
                                        NoteSequence::NoteList notesToHold) :
    SequencerAction (ctx),
    sequence (&target), notes (std::move (notesToHold))
{
    heldValues.reserve (notes.size());

    for (const auto& note : notes)
        heldValues.push_back (*note);
}

void NoteSequenceAction::reinstateHeldValues()
{
    for (size_t i = 0; i < notes.size(); ++i)
        NoteSequence::copyNoteValues (*notes[i], heldValues[i]);
}

} // namespace Quorel::Core::Sequencer
