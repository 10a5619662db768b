/*
 * Multiplies velocities by a stored scale and divides a single note's velocity by it on revert.
 * The products and quotients pass through limitedVelocity, which drops the fraction, so the round
 * trip isn't always exact: with a scale of 0.5, velocity 101 becomes 50 and comes back as 100.
 */
#include "transforms/modifiers/Velocity.h"

#include "sequencer/notes/TransformParameter.h"

#include <algorithm>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
namespace
{
/** Truncated and limited to 1..127; limited first, so a huge quotient cannot overflow the int. */
std::uint8_t limitedVelocity (float value)
{
    // Written as a negation so that NaN, for which >= is false, also gives 1.
    if (!(value >= 1.0f))
        return 1;

    return (std::uint8_t) (int) std::min (value, 127.0f);
}
} // namespace

Velocity::Velocity (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    getProperties().set<float> (scaleKey, 1.0f, ActionContext::allClear());

    static const auto scale = []
    {
        auto record = TransformParameter::makeFloat (scaleKey, "Velocity", 0.0f, 2.0f, 1.0f);
        record.range.interval = 0.01f;
        return TransformParameter::shared (std::move (record));
    }();
    addParameter (scale);
}

float Velocity::getScale() const { return getProperties().get<float> (scaleKey, 1.0f); }

bool Velocity::isActive() const { return getScale() != 1.0f; }

bool Velocity::apply (std::vector<TransformedNote>& notes)
{
    const auto scale = getScale();

    for (auto& note : notes)
        note.velocity = limitedVelocity ((float) note.velocity * scale);

    return true;
}

void Velocity::revert (NoteData& note) const
{
    const auto scale = getScale();
    // A scale of 0 turns every velocity into 1, so the old value can't be worked out and the
    // division is avoided.
    note.velocity = scale == 0.0f ? (std::uint8_t) 127 : limitedVelocity ((float) note.velocity / scale);
}

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
