#pragma once

#include "sequencer/notes/Transform.h"

#include <cstdint>
#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Stable sort of a pitch list, ascending or descending. */
void sortPitches (std::vector<std::uint8_t>& pitches, bool descending);

/** Inverts each chord of a note list: a positive inversion moves the lowest chord tone up an octave
    n times, a negative one the highest tone down, and every note then sounds its tone's new pitch.
*/
class Inversion : public Transform
{
public:
    static constexpr auto inversionKey = "inversion";

    Inversion (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Inversion); }
    std::string_view getTypeName() const override { return TypeNames::inversion; }
    bool isActive() const override;
    bool modifiesChord() const override { return true; }

    /** Inverts each chord of the list; notes without a live chord are left as they are. */
    bool apply (std::vector<TransformedNote>& notes) override;

    /** Inverts one chord's notes n times. A tone pushed past 12..127 is dropped, so the chord has one
        tone fewer and the notes of its last tone go; a chord of one tone is left unchanged.
    */
    virtual bool invert (std::vector<TransformedNote>& notes, int n);

    /** One rotation step: the lowest pitch (going up) or the highest (going down) moves by octaves to
        the first free place beyond the others and is appended; dropped when it leaves 12..127. The list
        is left unsorted.
    */
    static void rotateOnce (std::vector<std::uint8_t>& pitches, bool up);
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
