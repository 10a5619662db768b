/*
 * Copies the shaped chord, appends the caller's note and hands the finished list to the base
 * constructor.
 */
#include "sequencer/notes/actions/NoteSequenceChordDestructiveAddAction.h"

namespace Quorel::Core::Sequencer
{

NoteSequenceChordDestructiveAddAction::NoteSequenceChordDestructiveAddAction (
    const ActionContext& ctx, NoteSequence& target, const std::shared_ptr<Note>& createdNote) :
    NoteSequenceChordDestructiveAction (ctx, target, withNote (target, createdNote))
{
}

NoteSequence::NoteList NoteSequenceChordDestructiveAddAction::withNote (NoteSequence& target,
                                                                        const std::shared_ptr<Note>& createdNote)
{
    auto result = copyShapedChord (target);
    // The caller's own object goes in, after the copies, so it keeps its uid while they carry new
    // ones.
    result.push_back (createdNote);
    return result;
}

} // namespace Quorel::Core::Sequencer
