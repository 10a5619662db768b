#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"

#include <cstdint>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** A note-sequence action that also keeps a private copy of every note of the sequence, taken when
    it is made; undoing puts those values back.
*/
class NoteChangeAction : public NoteSequenceAction
{
public:
    NoteChangeAction (const ActionContext& ctx, NoteSequence& target, NoteSequence::NoteList notesToHold);

protected:
    /** Sends onNoteSequenceChanged. */
    void notify();

    /** Makes the sequence hold exactly the kept notes again. */
    void restoreKeptCopy (const ActionContext& ctx);

    /** The kept values of a note, or nullptr when it was not in the sequence. */
    const Note* findKept (std::uint32_t uid) const;

    /** Ascending by uid. */
    std::vector<Note> keptCopy;
};

} // namespace Quorel::Core::Sequencer
