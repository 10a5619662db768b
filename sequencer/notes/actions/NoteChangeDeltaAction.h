#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

#include <cstdint>

namespace Quorel::Core::Sequencer
{

/** Moves, transposes, stretches and changes the velocity of notes by deltas.

    Perform adds the deltas, keeping velocities within 1..127; the key delta was limited by the
    sequence so that no key leaves 0..127. Undo puts back the exact values of the kept copy, so a
    limited velocity and fractional times come back unchanged. Notes are looked up by uid.
*/
class NoteChangeDeltaAction : public NoteChangeAction
{
public:
    NoteChangeDeltaAction (const ActionContext& ctx, NoteSequence& target, NoteSequence::NoteList notesToChange,
                           std::int8_t keyDelta, std::int8_t velocityDelta, double startDelta, double lengthDelta);

    bool perform() override;
    bool undo() override;

private:
    std::int8_t keyDelta;
    std::int8_t velocityDelta;
    double startDelta;
    double lengthDelta;
};

} // namespace Quorel::Core::Sequencer
