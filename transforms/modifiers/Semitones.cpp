/*
 * Moves notes by a stored number of semitones and takes that move back from single notes. apply
 * and revert read the same property and pass it to the static shift and unshift, which do the
 * arithmetic. The two differ at the ends of the range: shift drops a note that leaves it, while
 * unshift limits the pitch.
 */
#include "transforms/modifiers/Semitones.h"

#include "sequencer/notes/TransformParameter.h"

#include <algorithm>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
Semitones::Semitones (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    getProperties().set<int> (semitonesKey, 0, ActionContext::allClear());
    static const auto semitones =
        TransformParameter::shared (TransformParameter::makeInt (semitonesKey, "Semitones", -12, 12, 0));
    addParameter (semitones);
}

bool Semitones::isActive() const { return getProperties().get<int> (semitonesKey, 0) != 0; }

bool Semitones::apply (std::vector<TransformedNote>& notes)
{
    shift (notes, getProperties().get<int> (semitonesKey, 0));
    return true;
}

void Semitones::revert (NoteData& note) const { unshift (note, getProperties().get<int> (semitonesKey, 0)); }

void Semitones::shift (std::vector<TransformedNote>& notes, int semitones)
{
    if (semitones == 0)
        return;

    std::vector<TransformedNote> kept;
    kept.reserve (notes.size());

    // In int, so a pitch pushed past either end is dropped rather than wrapped.
    for (const auto& note : notes)
    {
        const auto pitch = (int) note.key + semitones;

        // With a shift of 12, key 115 becomes 127 and stays, while 116 would become 128 and is
        // left out.
        if (pitch < lowestPitch || pitch > highestPitch)
            continue;

        kept.push_back (note);
        kept.back().key = (std::uint8_t) pitch;
    }

    notes = std::move (kept);
}

void Semitones::unshift (NoteData& note, int semitones)
{
    if (semitones == 0)
        return;

    // Key 20 with a shift of 12 gives 8, which is raised to 12.
    note.key = (std::uint8_t) std::clamp ((int) note.key - semitones, lowestPitch, highestPitch);
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
