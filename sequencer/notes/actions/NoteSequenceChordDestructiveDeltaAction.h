#pragma once

#include "sequencer/notes/actions/NoteSequenceChordDestructiveAction.h"

#include <cstdint>

namespace Quorel::Core::Sequencer
{

/** Transposes the notes of the shaped chord on the keys of the shown notes; the delta is limited so
    that no key leaves 0..127.
*/
class NoteSequenceChordDestructiveDeltaAction : public NoteSequenceChordDestructiveAction
{
public:
    NoteSequenceChordDestructiveDeltaAction (const ActionContext& ctx, NoteSequence& target,
                                             const std::vector<TransformedNote>& shownNotes, std::int8_t keyDelta);

private:
    static NoteSequence::NoteList transposed (NoteSequence& target, const std::vector<TransformedNote>& shownNotes,
                                              std::int8_t keyDelta);
};

} // namespace Quorel::Core::Sequencer
