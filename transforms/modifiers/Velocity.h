/*
 * Scales note velocities by one stored factor, which decides both whether the transform is active
 * and how apply and revert change a note.
 */
#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Scales every velocity, within 1..127. */
class Velocity : public Transform
{
public:
    static constexpr auto scaleKey = "velocity-scale";

    Velocity (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Velocity); }
    std::string_view getTypeName() const override { return TypeNames::velocity; }
    bool isActive() const override;
    bool modifiesChord() const override { return true; }

    bool apply (std::vector<TransformedNote>& notes) override;

    /** Divides by the scale; a scale of 0 gives 127. */
    void revert (NoteData& note) const override;

private:
    // Read from the properties on each call, so no copy of the factor can go stale here; 1 is the
    // fallback.
    float getScale() const;
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
