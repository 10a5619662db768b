#pragma once

#include "transforms/expression/ExpressionTransform.h"

namespace Quorel::Core::Sequencer::Expression
{
/** Plays phrase, melody, bass and sequence patterns over each chord: the pattern's voices move
    degree by degree into a scale chosen for the chord and are anchored at the chord's octave.
*/
class MelodicTransform : public ExpressionTransform
{
public:
    static constexpr auto phraseModeKey = "phraseMode";
    static constexpr auto phraseStyleKey = "phraseStyle";
    static constexpr auto melodyOctaveKey = "melodyOctave";

    /** The expression types of the "Bass" and "Melody" categories. */
    static constexpr int bassType = 3;
    static constexpr int melodyType = 4;

    using ExpressionTransform::ExpressionTransform;

    std::type_index getTypeInfo() const override { return typeid (MelodicTransform); }
    std::string_view getTypeName() const override { return TypeNames::melodic; }

    /** "Chord + Melody" holds each chord note until the phrase plays its key. */
    bool keepsSourceNotes() const override;

    /** Melodies may ring past their chord up to the end of the clip. */
    bool extendsToClipEnd() const override;

    void initImpl() override;

    bool renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>& chord,
                       double factor) override;

    /** The phrase over one chord group. False when the pattern's scale is unknown, no voice maps
        into the phrase's scale, or the set gives no timing; the group keeps its notes, with the
        fifth added to a one-note chord.
    */
    static bool renderPhrase (std::vector<TransformedNote>& notes, const Data::ExpressionSet& set,
                              const std::shared_ptr<Chord>& chord, int playMode, int melodyOctave, double factor);
};

} // namespace Quorel::Core::Sequencer::Expression
