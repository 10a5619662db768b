#pragma once

#include "sequencer/notes/Transform.h"

#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Shifts every note by a number of semitones. */
class Semitones : public Transform
{
public:
    static constexpr auto semitonesKey = "semitones";

    /** The pitches a shifted note may take; notes shifted outside are dropped. */
    static constexpr int lowestPitch = 12;
    static constexpr int highestPitch = 127;

    Semitones (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Semitones); }
    std::string_view getTypeName() const override { return TypeNames::semitones; }
    bool isActive() const override;
    bool modifiesChord() const override { return true; }

    bool apply (std::vector<TransformedNote>& notes) override;
    void revert (NoteData& note) const override;

    /** Adds the shift to every pitch and drops the notes that leave 12..127; no shift changes nothing. */
    static void shift (std::vector<TransformedNote>& notes, int semitones);

    /** Takes the shift back from a pitch, limited to 12..127; no shift changes nothing. */
    static void unshift (NoteData& note, int semitones);
};

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
