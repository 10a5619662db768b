#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** An edit of a chord sequence whose chord-shaping transforms already shape what the user sees: the
    edit is applied to the shaped chord, which then becomes the sequence's notes, and the shaping
    transforms are replaced by duplicates reset to neutral. The master transform and the global
    transforms stay. Undo restores the old notes and the old transform list.
*/
class NoteSequenceChordDestructiveAction : public NoteChangeAction
{
public:
    bool perform() override;
    bool undo() override;

protected:
    /** The duplicates and resets are made here, inside the caller's transaction. */
    NoteSequenceChordDestructiveAction (const ActionContext& ctx, NoteSequence& target,
                                        NoteSequence::NoteList newNotes);

    /** One new note, with a new uid, per note of the sequence's transformed chord. */
    static NoteSequence::NoteList copyShapedChord (NoteSequence& target);

    /** Whether a note's key is the key of one of the shown notes. */
    static bool hasKeyOf (const Note& note, const std::vector<TransformedNote>& shownNotes);

private:
    void applyAndNotify();

    std::list<std::shared_ptr<Transform>> previousTransforms;
    std::list<std::shared_ptr<Transform>> newTransforms;
};

} // namespace Quorel::Core::Sequencer
