/*
 * Copies the shaped chord, shifts the notes that share a key with a shown note, and gives the
 * whole chord to the base constructor.
 */
#include "sequencer/notes/actions/NoteSequenceChordDestructiveDeltaAction.h"

namespace Quorel::Core::Sequencer
{

NoteSequenceChordDestructiveDeltaAction::NoteSequenceChordDestructiveDeltaAction (
    const ActionContext& ctx, NoteSequence& target, const std::vector<TransformedNote>& shownNotes,
    std::int8_t keyDelta) :
    NoteSequenceChordDestructiveAction (ctx, target, transposed (target, shownNotes, keyDelta))
{
}

NoteSequence::NoteList NoteSequenceChordDestructiveDeltaAction::transposed (
    NoteSequence& target, const std::vector<TransformedNote>& shownNotes, std::int8_t keyDelta)
{
    auto result = copyShapedChord (target);

    // Shares its note objects with result, so shifting a key here changes the returned chord too.
    NoteSequence::NoteList moved;

    for (const auto& note : result)
        if (hasKeyOf (*note, shownNotes))
            moved.push_back (note);

    // Must come before the narrowing cast below: an unlimited -5 on key 2 would wrap to 253.
    const auto delta = NoteSequence::limitKeyDelta (moved, keyDelta);

    for (const auto& note : moved)
        note->key = (std::uint8_t) (note->key + delta);

    return result;
}

} // namespace Quorel::Core::Sequencer
