#pragma once

#include "transforms/expression/ExpressionTransform.h"

namespace Quorel::Core::Sequencer::Expression::Performances
{
/** Plays a performance pattern over each chord: the chord is first voiced after the pattern's
    layout, each pattern pitch class taking a chord tone at the pattern's octave spread, then the
    events play that voicing with the chord's average velocity as reference.
*/
class Transform : public ExpressionTransform
{
public:
    using ExpressionTransform::ExpressionTransform;

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::performances; }
    std::string getMotionName() const override { return "Performance"; }

    bool renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>& chord,
                       double factor) override;

    /** The notes the events play; false, leaving the notes, for an empty group, a set without
        voices, or a set or factor that gives no timing.
    */
    static bool renderPerformance (std::vector<TransformedNote>& notes, const Data::ExpressionSet& set, double factor);

    /** The first note of each pitch class, in list order. */
    static std::vector<TransformedNote> distinctPitchClassNotes (const std::vector<TransformedNote>& notes);
};

} // namespace Quorel::Core::Sequencer::Expression::Performances
