#pragma once

#include "transforms/core/NoteLengths.h"
#include "transforms/motion/MotionTransform.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorel::Core::Sequencer::Arpeggio
{
enum class PatternType : int
{
    up = 0,
    down,
    upDown,
    upDownRepeat,
    downUp,
    downUpRepeat,
    doubledUp,
    doubledDown,
    converge,
    diverge,
    convergeDiverge,
    thumbUp,
    thumbUpDown,
    pinkyUp,
    pinkyUpDown,
    spanishTremolo
};

/** Plain, dotted and triplet note values from a whole note down to a 1/32. */
enum class StepSize : int
{
    whole = 0,
    half = 3,
    quarter = 6,
    eighth = 9,
    sixteenth = 12,
    thirtySecond = 15
};

/** Plays each chord's notes, repeated over a range of octaves, in one of 16 orders on a grid of
    fixed steps; each note lasts a fraction of the step.
*/
class Transform : public MotionTransform
{
public:
    static constexpr auto patternKey = "pattern";
    static constexpr auto stepSizeKey = "stepSize";
    static constexpr auto noteDurationKey = "noteDuration";
    static constexpr auto octaveRangeKey = "octaveRange";

    Transform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize,
               PatternType pattern = PatternType::up, StepSize stepSize = StepSize::eighth);

    static const juce::StringArray& getPatternNames();
    /** The step sizes are the shared note lengths. */
    static const juce::StringArray& getStepSizeNames() { return NoteLengths::getNames(); }

    /** The length of a step-size index in ticks, in single precision. */
    static float noteLengthTicks (int stepSize) { return NoteLengths::toTicks (stepSize); }

    /** The indices into a list of n notes in the order the pattern plays them. */
    static std::vector<int> buildPatternOrder (int n, int pattern);

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::arpeggio; }
    double getResolution() const override;
    std::string getPatternName() const override;
    std::string getMotionName() const override { return "Arpeggio"; }
    bool sustainsChord() const override { return false; }
    bool keepsSourceNotes() const override { return false; }
    bool extendsToClipEnd() const override { return false; }
    bool dropsShortTailNotes() const override { return false; }
    double getDefaultOffsetTicks() const override { return 0.0; }

    bool renderPattern (std::vector<TransformedNote>& notes) override;

private:
    bool renderArpeggio (std::vector<TransformedNote>& notes, int pattern, int stepSize, int noteDuration) const;
};

} // namespace Quorel::Core::Sequencer::Arpeggio
