#pragma once

#include "sequencer/notes/Transform.h"
#include "sequencer/notes/VoicingData.h"
#include "transforms/voicing/VoicingPitchRules.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace Quorel::Core::Sequencer::Voicing
{
/** Re-voices every chord of a clip in one of the modes and plays it at the chord's average
    velocity. The "Extracted" mode lays a captured voicing, copied from the project, on each chord.
*/
class Transform : public Sequencer::Transform
{
public:
    static constexpr auto modeKey = "mode";
    static constexpr auto extractedVoicingKey = "extractedVoicing";

    Transform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);

    /** The 16 mode names in value order; the global voicing setting offers the same list. */
    static const juce::StringArray& getModeNames();

    std::type_index getTypeInfo() const override { return typeid (Transform); }
    std::string_view getTypeName() const override { return TypeNames::voicing; }
    bool modifiesChord() const override { return true; }
    bool isActive() const override { return getMode() != 0; }

    int getMode() const;

    /** Sets the mode through the undoable property path. With refresh the project's extracted
        voicing is captured first; staying in "Extracted" then only asks for a new result.
    */
    void setMode (Mode mode, bool refresh, const ActionContext& ctx);

    /** Copies the project's extracted voicing into this transform. */
    void captureExtractedVoicing();

    const Data& getExtractedVoicing() const noexcept { return extractedVoicing; }

    /** Voices each chord group; groups without a live chord, or that cannot be voiced, keep their
        notes and make the answer false.
    */
    bool apply (std::vector<TransformedNote>& notes) override;

    /** The pitches of one chord in a mode before the MIDI range is applied. */
    static std::vector<int> voiceChord (const Chord& chord, const Data& voicing,
                                        const std::shared_ptr<MusicTheory::Scale>& scale, int mode);

    SerializedData serialize() const override;

    /** Without a stored voicing the project's extracted voicing is taken. */
    std::function<void()> deserialize (const SerializedData& data) override;

    /** Switching the parameter to "Extracted" captures the project's voicing before the mode changes. */
    void onAttachmentParameterBigValueChanged (Parameters::IAttachment& attachment,
                                               const Parameters::BigValue& value) override;

private:
    /** The pitches of the chord the note belongs to, within 12 to 127; none when it has no live
        chord, there is no scale, or the library cannot name the chord.
    */
    std::optional<std::vector<int>> pitchesOf (const TransformedNote& first,
                                               const std::shared_ptr<MusicTheory::Scale>& scale, int mode) const;

    /** The project's scale from the scale table; empty when the table lacks it. */
    const std::shared_ptr<MusicTheory::Scale>& getProjectScale();

    Data extractedVoicing;
    std::string projectScaleText;
    std::shared_ptr<MusicTheory::Scale> projectScale;
    bool projectScaleRead = false;
};

} // namespace Quorel::Core::Sequencer::Voicing
