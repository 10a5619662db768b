#pragma once

#include "transforms/motion/MotionTransform.h"

namespace Quorel::Core::Sequencer
{
/** Keeps one voice of every chord, counted from the lowest note, with its length scaled; a chord of
    fewer notes plays nothing.
*/
class Divisi : public MotionTransform
{
public:
    static constexpr auto voiceKey = "divisi";
    static constexpr auto lengthKey = "divisiLength";

    static constexpr int highestVoice = 20;

    Divisi (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    std::type_index getTypeInfo() const override { return typeid (Divisi); }
    std::string_view getTypeName() const override { return TypeNames::divisi; }
    std::string getPatternName() const override { return "Divisi"; }
    std::string getMotionName() const override { return "Divisi"; }
    bool sustainsChord() const override { return true; }

    /** The whole list at once, without laying a pattern out. */
    bool generateNotes (std::vector<TransformedNote>& notes) override { return renderPattern (notes); }

    /** Always true; a list with a note of an expired chord becomes empty. */
    bool renderPattern (std::vector<TransformedNote>& notes) override;

    /** The most notes one chord held in the last rendering; 1 when it found no chord. */
    int getMaxVoiceCount() const noexcept { return maxVoiceCount; }

private:
    int maxVoiceCount = 1;
};

} // namespace Quorel::Core::Sequencer
