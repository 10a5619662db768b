/*
 * Gives the chosen notes of a sequence the same velocity; undo brings back the copy kept by the
 * base.
 */
#include "sequencer/notes/actions/NoteSetVelocityAction.h"

namespace Quorel::Core::Sequencer
{

NoteSetVelocityAction::NoteSetVelocityAction (const ActionContext& ctx, NoteSequence& target,
                                              NoteSequence::NoteList notesToChange, std::uint8_t newVelocity) :
    NoteChangeAction (ctx, target, std::move (notesToChange)),
    velocity (newVelocity)
{
}

bool NoteSetVelocityAction::perform()
{
    for (const auto& held : notes)
        if (auto note = sequence->getNote (held->getId()))
            note->velocity = velocity;

    // Runs once after the whole loop and before notify, so observers find transforms already
    // reapplied to the new velocities.
    sequence->reapplyTransforms();

    if (context.notify)
        notify();

    return true;
}

bool NoteSetVelocityAction::undo()
{
    restoreKeptCopy (context);
    return true;
}

} // namespace Quorel::Core::Sequencer
