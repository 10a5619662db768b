#pragma once

#include "theory/patterns/ExpressionSet.h"
#include "transforms/motion/MotionTransform.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Chord;
}

namespace Quorel::Core::Sequencer::Expression
{
/** The base of the kinds that play a pattern of the pattern library over every chord.

    It looks the chosen pattern up, checks that the group is one chord, turns the "resolution"
    choice into a speed factor and hands the rest to the kind's renderEvents.
*/
class ExpressionTransform : public MotionTransform
{
public:
    using SetPointer = std::shared_ptr<Data::ExpressionSet>;

    static constexpr auto patternKey = "pattern";
    static constexpr auto resolutionKey = "resolution";
    static constexpr auto expressionTypeKey = "expressionType";

    static constexpr int defaultResolution = 2;

    /** The category index of no pattern, or of a category that is not in the list. */
    static constexpr int noExpressionType = 7;

    /** Stores the pattern unless it is the null uuid. */
    ExpressionTransform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize,
                         const juce::Uuid& pattern);

    /** The speed of a resolution index: 0.5, 0.75, 1, 1.5 or 2; 1 for any other index. */
    static double getResolutionFactor (int index);

    /** The position of the set's category in the category list; 7 for none. */
    static int getExpressionTypeIndex (const SetPointer& set);

    /** The mean of the two velocities, kept within 0.3..0.9 of full scale: 38..114. */
    static int blendVelocity (double eventVelocity, double referenceVelocity);

    /** Pattern ticks of a set in sequencer ticks at a speed factor. */
    static double toSequencerTicks (double setTicks, const Data::ExpressionSet& set, double factor);

    /** The labels of the resolution choice, slowest first. */
    static const juce::StringArray& getResolutionNames();

    static Parameters::BigValue uuidToBigValue (const juce::Uuid& uuid);

    /** A choice among the uuids of sets, stored as a uuid property. */
    static Parameters::ParamData makePatternChoice (const juce::String& id, const juce::String& name,
                                                    const std::vector<SetPointer>& sets);

    void initImpl() override;

    /** 3840 ticks divided by the speed factor. */
    double getResolution() const override;

    /** The set's name, or "ERROR" when the library has no set for the pattern. */
    std::string getPatternName() const override;

    /** The set's category, or "ERROR". */
    std::string getMotionName() const override;

    bool renderPattern (std::vector<TransformedNote>& notes) override;

    /** Replaces one chord group, sorted by start then key, by the pattern's notes, counted from the
        chord's start.
    */
    virtual bool renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set,
                               const std::shared_ptr<Chord>& chord, double factor) = 0;

    /** The library's set for the pattern property; empty when it has none. */
    SetPointer findExpressionSet() const;

    juce::Uuid getPattern() const;

    /** Writes the category index unless it is already stored. */
    void setExpressionType (int index);

private:
    void initWithUuid (const juce::Uuid& pattern);
};

} // namespace Quorel::Core::Sequencer::Expression
