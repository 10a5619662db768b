#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Thickens a chord: adds root and fifth notes below it ("density") and doubles every chord note in
    further octaves ("octaveRange").
*/
class ChordDensity : public Transform
{
public:
    static constexpr auto densityKey = "density";
    static constexpr auto octaveRangeKey = "octaveRange";

    ChordDensity (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (ChordDensity); }
    std::string_view getTypeName() const override { return TypeNames::chordDensity; }
    bool isActive() const override;
    bool modifiesChord() const override { return true; }

    /** Both steps always run; true when both gave true. */
    bool apply (std::vector<TransformedNote>& notes) override;

    /** Adds count notes below the chord, alternating root and fifth when the chord has a fifth. False,
        with the list unchanged, when the notes do not start together or no note is the chord's root;
        a list without a chord is left as it is.
    */
    virtual bool addBassNotes (std::vector<TransformedNote>& notes, int count);

    /** Appends a copy of every note in each of |octaves| octaves above (or below, for a negative
        count), skipping pitches outside 12..127 and pitches already present.
    */
    virtual bool addOctaveNotes (std::vector<TransformedNote>& notes, int octaves);
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
