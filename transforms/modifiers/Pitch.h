#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Transposes and spreads each chord within the pitch classes of the chord and the project's scale. */
class Pitch : public Transform
{
public:
    static constexpr auto transposeKey = "transpose";
    static constexpr auto rangeKey = "range";

    Pitch (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Pitch); }
    std::string_view getTypeName() const override { return TypeNames::pitch; }

    /** Works on each chord of the list; notes without a live chord, and every note while transpose
        and range are both 0, are left as they are.
    */
    bool apply (std::vector<TransformedNote>& notes) override;

    /** Moves each note of one chord along the allowed pitches: by "transpose" steps, then away from
        (or, for a negative "range", toward) the chord's middle. Notes moved past 12..127 are removed.
    */
    void transposeChord (std::vector<TransformedNote>& notes) const;

private:
    /** Every pitch from 12 to 127 whose pitch class is the chord's or the project scale's, ascending. */
    std::vector<int> allowedPitches (const std::vector<TransformedNote>& notes) const;
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
