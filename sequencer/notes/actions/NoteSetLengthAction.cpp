/*
 * Writes one length into the sequence's notes, then recomputes the transforms and tells observers
 * if the context asks for it.
 */
#include "sequencer/notes/actions/NoteSetLengthAction.h"

namespace Quorel::Core::Sequencer
{

NoteSetLengthAction::NoteSetLengthAction (const ActionContext& ctx, NoteSequence& target,
                                          NoteSequence::NoteList notesToChange, double newLength) :
    NoteChangeAction (ctx, target, std::move (notesToChange)),
    length (newLength)
{
}

bool NoteSetLengthAction::perform()
{
    // The held notes serve only for their ids; an id the sequence no longer has is skipped.
    for (const auto& held : notes)
        if (auto note = sequence->getNote (held->getId()))
            note->length = length;

    sequence->reapplyTransforms();

    if (context.notify)
        notify();

    return true;
}

bool NoteSetLengthAction::undo()
{
    restoreKeptCopy (context);
    return true;
}

} // namespace Quorel::Core::Sequencer
