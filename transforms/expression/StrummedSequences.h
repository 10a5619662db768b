#pragma once

#include "transforms/expression/ExpressionTransform.h"

namespace Quorel::Core::Sequencer::Expression::StrummedSequences
{
/** Plays a rhythm pattern as a sequence of guitar strums over each chord: every run of
    simultaneous events is one strum. Bar and half-bar starts set the stroke and the weight of a
    hit, and light hits may leave out the lowest or highest strings.
*/
class Transform : public ExpressionTransform
{
public:
    static constexpr auto directionKey = "direction";
    static constexpr auto profileKey = "profile";
    static constexpr auto alternativeKey = "alternative";

    static constexpr int defaultDirection = 0;
    static constexpr int defaultProfile = 2;

    /** The "alternative" choices. */
    static constexpr int avoidLows = 1;
    static constexpr int avoidHighs = 2;

    using ExpressionTransform::ExpressionTransform;

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::strummedSequences; }
    std::string getMotionName() const override { return "Strummed Sequence"; }

    void initImpl() override;

    /** False, leaving the notes, without a time signature or for a set without voices or timing. */
    bool renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>& chord,
                       double factor) override;

    /** The chord notes one hit of eventCount events strums: the lowest of them, less the lowest or
        highest few on a light, short hit when the alternative asks for it. Lengths are in the set's
        ticks.
    */
    static std::vector<TransformedNote> selectStrumNotes (const std::vector<TransformedNote>& notes, int eventCount,
                                                          double averageLength, double halfBeat, bool onBar,
                                                          bool onHalfBar, int alternative);
};

} // namespace Quorel::Core::Sequencer::Expression::StrummedSequences
