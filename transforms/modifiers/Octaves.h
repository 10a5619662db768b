#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Shifts every note by whole octaves. */
class Octaves : public Transform
{
public:
    static constexpr auto octaveKey = "octave";
    static constexpr int lowestOctave = -3;
    static constexpr int highestOctave = 3;

    Octaves (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Octaves); }
    std::string_view getTypeName() const override { return TypeNames::octaves; }
    bool isActive() const override;
    bool modifiesChord() const override { return true; }

    bool apply (std::vector<TransformedNote>& notes) override;
    void revert (NoteData& note) const override;

    /** Sets "octave", limited to -3..3, through the context; a value already held records nothing. */
    void setOctave (int octave, const ActionContext& ctx);

private:
    int getShift() const;
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
