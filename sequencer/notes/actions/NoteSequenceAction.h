#pragma once

#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/SequencerAction.h"

#include <vector>

namespace Quorel::Core::Sequencer
{

/** The base of the actions that edit one note sequence; holds the notes the action works on.

    The held notes are put back into the sequence with the values they had when the action was
    made, so a note that left the sequence and was edited elsewhere in the history still comes
    back as it was.
*/
class NoteSequenceAction : public SequencerAction
{
public:
    NoteSequenceAction (const ActionContext& ctx, NoteSequence& target, NoteSequence::NoteList notesToHold);

protected:
    /** Gives every held note back the values recorded when the action was made. */
    void reinstateHeldValues();

    /** Puts these notes in the sequence without telling anyone, then works the played notes out
        again whatever the context says: left as they were, they would name notes the sequence no
        longer holds. */
    void replaceNotesAndRecompute (const NoteSequence::NoteList& replacement);

    NoteSequence* sequence;
    NoteSequence::NoteList notes;

private:
    std::vector<Note> heldValues;
};

} // namespace Quorel::Core::Sequencer
