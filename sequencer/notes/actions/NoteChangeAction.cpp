/*
 * Snapshots a whole sequence when an action is made, so that subclasses can restore all of it or
 * look up one note's former values. The snapshot must be taken before the action's edit.
 */
#include "sequencer/notes/actions/NoteChangeAction.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{

NoteChangeAction::NoteChangeAction (const ActionContext& ctx, NoteSequence& target,
                                    NoteSequence::NoteList notesToHold) :
    NoteSequenceAction (ctx, target, std::move (notesToHold))
{
    keptCopy.reserve (target.getNotes().size());

    for (const auto& [uid, note] : target.getNotes())
        keptCopy.push_back (*note);
}

void NoteChangeAction::notify() { sequence->notifyNoteSequenceChanged(); }

void NoteChangeAction::restoreKeptCopy (const ActionContext& ctx) { sequence->restoreNotes (ctx, keptCopy); }

const Note* NoteChangeAction::findKept (std::uint32_t uid) const
{
    // The binary search relies on getNotes() iterating in ascending uid order. It finds the first
    // uid not below the one asked for: with 3 and 7 kept, asking for 5 lands on 7, and the
    // equality test turns that into nullptr.
    auto it = std::lower_bound (keptCopy.begin(), keptCopy.end(), uid,
                                [] (const Note& note, std::uint32_t value) { return note.getId() < value; });

    return it != keptCopy.end() && it->getId() == uid ? &*it : nullptr;
}

} // namespace Quorel::Core::Sequencer
