/*
 * Transposes notes by a stored octave count, turned into semitones in one place. Both apply and
 * revert read that shift at the time of the call, so they match only while the octave property
 * stays the same.
 */
#include "transforms/modifiers/Octaves.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/modifiers/Semitones.h"

#include <algorithm>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
Octaves::Octaves (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    getProperties().set<int> (octaveKey, 0, ActionContext::allClear());
    static const auto octaves =
        TransformParameter::shared (TransformParameter::makeInt (octaveKey, "Octaves", lowestOctave, highestOctave, 0));
    addParameter (octaves);
}

bool Octaves::isActive() const { return getProperties().get<int> (octaveKey, 0) != 0; }

// An octave of -3 gives -36 semitones and 3 gives 36.
int Octaves::getShift() const { return 12 * getProperties().get<int> (octaveKey, 0); }

bool Octaves::apply (std::vector<TransformedNote>& notes)
{
    Semitones::shift (notes, getShift());
    return true;
}

void Octaves::revert (NoteData& note) const { Semitones::unshift (note, getShift()); }

void Octaves::setOctave (int octave, const ActionContext& ctx)
{
    const auto value = std::clamp (octave, lowestOctave, highestOctave);
    const auto& stored = getProperties();

    // The contains test tells a stored 0 from the fallback 0, so a missing property is still
    // written.
    if (stored.contains (octaveKey) && stored.get<int> (octaveKey, 0) == value)
        return;

    getProperties().set<int> (octaveKey, value, ctx);
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
