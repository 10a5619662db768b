/*
 * Shifts key, velocity, start and length of the held notes by fixed amounts and can take the shift
 * back. Both directions find the live notes by uid, edit them in place, reapply the transforms so
 * that derived notes follow, and only then notify if the context asks for it.
 */
#include "sequencer/notes/actions/NoteChangeDeltaAction.h"

namespace Quorel::Core::Sequencer
{

NoteChangeDeltaAction::NoteChangeDeltaAction (const ActionContext& ctx, NoteSequence& target,
                                              NoteSequence::NoteList notesToChange, std::int8_t key,
                                              std::int8_t velocity, double start, double length) :
    NoteChangeAction (ctx, target, std::move (notesToChange)),
    keyDelta (key), velocityDelta (velocity), startDelta (start), lengthDelta (length)
{
}

bool NoteChangeDeltaAction::perform()
{
    for (const auto& held : notes)
    {
        // A note the sequence no longer holds is skipped.
        if (auto note = sequence->getNote (held->getId()))
        {
            note->key = (std::uint8_t) (note->key + keyDelta);
            note->start += startDelta;
            note->length += lengthDelta;
            // Limiting loses information: 120 plus 20 ends at 127, and subtracting 20 would give
            // 107. That is why undo prefers the kept 120.
            note->velocity = NoteSequence::limitVelocity (note->velocity + velocityDelta);
        }
    }

    sequence->reapplyTransforms();

    if (context.notify)
        notify();

    return true;
}

bool NoteChangeDeltaAction::undo()
{
    for (const auto& held : notes)
    {
        auto note = sequence->getNote (held->getId());
        const auto* kept = findKept (held->getId());

        if (note == nullptr)
            continue;

        if (kept != nullptr)
        {
            note->key = kept->key;
            note->velocity = kept->velocity;
            note->start = kept->start;
            note->length = kept->length;
        }
        else
        {
            // Reached for a note that was not in the sequence when the action was made; with no
            // kept values, the deltas are subtracted.
            note->key = (std::uint8_t) (note->key - keyDelta);
            note->velocity = (std::uint8_t) (note->velocity - velocityDelta);
            note->start -= startDelta;
            note->length -= lengthDelta;
        }
    }

    sequence->reapplyTransforms();

    if (context.notify)
        notify();

    return true;
}

} // namespace Quorel::Core::Sequencer
