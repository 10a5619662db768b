/*
 * Fixes the chord's new contents when the action is made; withNote is static because its result is
 * an argument of the base constructor, before any member exists.
 */
#pragma once

#include "sequencer/notes/actions/NoteSequenceChordDestructiveAction.h"

namespace Quorel::Core::Sequencer
{

/** Adds a note to the shaped chord. */
class NoteSequenceChordDestructiveAddAction : public NoteSequenceChordDestructiveAction
{
public:
    NoteSequenceChordDestructiveAddAction (const ActionContext& ctx, NoteSequence& target,
                                           const std::shared_ptr<Note>& createdNote);

private:
    static NoteSequence::NoteList withNote (NoteSequence& target, const std::shared_ptr<Note>& createdNote);
};

} // namespace Quorel::Core::Sequencer
