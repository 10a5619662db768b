/*
 * Records the values of the notes an action holds and offers its subclasses ways to put them back
 * or to swap a sequence's content.
 */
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
    // Values are matched to notes by index, so a subclass must not reorder or resize the held
    // notes after construction.
    for (size_t i = 0; i < notes.size(); ++i)
        NoteSequence::copyNoteValues (*notes[i], heldValues[i]);
}

void NoteSequenceAction::replaceNotesAndRecompute (const NoteSequence::NoteList& replacement)
{
    auto quiet = context;
    quiet.notify = false;
    quiet.update = false;
    quiet.newTransaction = false;
    sequence->replaceNotes (quiet, replacement);

    // Starts again from the action's context, so its notify and newTransaction settings apply
    // here, with only update forced on.
    auto updating = context;
    updating.update = true;
    sequence->recompute (updating);
}

} // namespace Quorel::Core::Sequencer
