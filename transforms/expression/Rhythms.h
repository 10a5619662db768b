#pragma once

#include "transforms/expression/ExpressionTransform.h"

namespace Quorel::Core::Sequencer::Expression::Rhythms
{
/** Plays a rhythm pattern over each chord: every event sounds the chord note of its voice number,
    one octave up.
*/
class Transform : public ExpressionTransform
{
public:
    using ExpressionTransform::ExpressionTransform;

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::rhythms; }
    std::string getMotionName() const override { return "Rhythm"; }

    /** False, leaving the notes, for a set without voices or a set or factor that gives no timing. */
    bool renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>& chord,
                       double factor) override;
};

} // namespace Quorel::Core::Sequencer::Expression::Rhythms
