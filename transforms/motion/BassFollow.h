#pragma once

#include "transforms/motion/MotionTransform.h"

namespace Quorel::Core::Sequencer
{
/** Keeps the bass note of every chord, its earliest and lowest note, with its length scaled. */
class BassFollow : public MotionTransform
{
public:
    static constexpr auto lengthKey = "bassFollowLength";

    BassFollow (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (BassFollow); }
    std::string_view getTypeName() const override { return TypeNames::bassFollow; }
    std::string getPatternName() const override { return "Bass Follow"; }
    std::string getMotionName() const override { return "Bass Follow"; }
    bool sustainsChord() const override { return true; }

    /** The whole list at once, without laying a pattern out. */
    bool generateNotes (std::vector<TransformedNote>& notes) override { return renderPattern (notes); }

    /** Always true; a list with a note of an expired chord becomes empty. */
    bool renderPattern (std::vector<TransformedNote>& notes) override;

    /** A length factor shown as a percentage. */
    static Parameters::ParamData makeLengthParameter (const juce::String& id);
};

} // namespace Quorel::Core::Sequencer
