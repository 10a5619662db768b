#pragma once

#include "state/Browse.h"
#include "ui/browse/ColorsCombo.h"
#include "ui/controls/CurrentScaleCombo.h"
#include "ui/controls/SmallTextSlider.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/widgets/CircleToggle.h"
#include "ui/widgets/HeaderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace Quorel::UI::Layout
{

/** The header strip above the scale chords (the "Scale Track"): the current-scale field, the
    colour of the scale chords with its stepping buttons, their octave, the "Scale White Keys" and
    "Voice Grouping" switches, and the header's play and bind toggles aimed at the scale track.
    The Browse page and the Create page each hold one. Message thread. */
class CurrentScaleComponent : public Components::HeaderComponent, public State::Browse::Listener
{
public:
    using PopUpHandler = std::function<void (int kind, std::optional<Components::PopUpComponent::Request>)>;

    static constexpr int coloursPopUp = 8;
    static constexpr int defaultOctave = 2;

    /** showScaleComboIcon: whether the current-scale field draws its magnifier (the Browse page's). */
    CurrentScaleComponent (Plugin::PluginAudioProcessor& processor, bool showScaleComboIcon);
    ~CurrentScaleComponent() override;

    Components::CurrentScaleCombo& getScaleCombo() noexcept { return scaleCombo; }
    Components::ColorsCombo& getColoursCombo() noexcept { return coloursCombo; }
    Components::SmallTextSlider& getOctaveSlider() noexcept { return octaveSlider; }
    Components::CircleToggle& getWhiteKeysToggle() noexcept { return whiteKeysToggle; }
    Components::CircleToggle& getVoiceGroupingToggle() noexcept { return voiceGroupingToggle; }
    juce::Label& getWhiteKeysLabel() noexcept { return whiteKeysLabel; }
    juce::Label& getVoiceGroupingLabel() noexcept { return voiceGroupingLabel; }
    juce::Label& getOctaveLabel() noexcept { return semiLabel; }
    Components::PlayToggle& getPlayToggle() noexcept { return playToggle; }
    Components::LinkToggle& getLinkToggle() noexcept { return linkToggle; }

    /** Opens a pop-up; the editor that owns the pop-ups sets it. Without it the Colours pop-up
        is not opened. */
    PopUpHandler showPopUp;

    void resized() override;

private:
    void stepColour (bool forward);
    void openColoursPopUp();
    void octaveChanged();
    unsigned int scaleTrackUid() const;

    static void setUpToggleLabel (juce::Component& parent, juce::Label& label, const juce::String& text, bool on);
    static void colourToggleLabel (juce::Label& label, bool on);

    Plugin::PluginAudioProcessor& processor;
    Components::CurrentScaleCombo scaleCombo;
    Components::ColorsCombo coloursCombo;
    Components::SmallTextSlider octaveSlider;
    Components::CircleToggle whiteKeysToggle;
    juce::Label whiteKeysLabel;
    Components::CircleToggle voiceGroupingToggle;
    juce::Label voiceGroupingLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurrentScaleComponent)
};

} // namespace Quorel::UI::Layout
