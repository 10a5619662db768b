#pragma once

#include "processor/parameters/ParameterManager.h"
#include "state/Browse.h"
#include "ui/create/modulation/ToolRadioToggle.h"
#include "ui/timeline/TrackViewComponent.h"
#include "ui/widgets/LinkToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace Quorel::UI::Layout
{

/** The modal interchange tool: seven rows of chords, one per mode of the Browse scale's family on
    its root (its own mode first), each captioned with the mode's name, and a radio list of the
    chord size of all rows. The Create sections fill the rows; the tool sets the modal voicing
    through "mod_int_voicing". Message thread. */
class ModalInterchangeComponent : public juce::Component,
                                  public Core::Parameters::ParameterManager::Listener,
                                  public State::Browse::Listener
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;

    static constexpr int numModes = 7;
    static constexpr int numVoicings = 5;
    /** The radio group of the voicing choices. */
    static constexpr int voicingRadioGroup = 1001;

    ModalInterchangeComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ModalInterchangeComponent() override;

    void setTopOffset (int offset) noexcept { topOffset = offset; }
    int getTopOffset() const noexcept { return topOffset; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterChanged (const juce::String& id, float value) override;
    void selectedScaleChanged (State::Browse::ScalePtr scale) override;

    Base::TrackViewComponent& getRow (int mode) { return *rows.at ((size_t) mode); }
    const juce::Label& getModeCaption (int mode) const { return modeCaptions.at ((size_t) mode); }
    juce::Button& getVoicingToggle (int index) { return voicingToggles.at ((size_t) index); }
    const juce::Label& getVoicingLabel (int index) const { return voicingLabels.at ((size_t) index); }

private:
    void voicingClicked (int index);
    void applyVoicingParameter();

    Plugin::PluginAudioProcessor& processor;
    juce::ImageComponent background;
    std::array<Components::ToolRadioToggle, numVoicings> voicingToggles;
    std::array<juce::Label, numVoicings> voicingLabels;
    std::array<juce::Label, numModes> modeCaptions;
    std::array<std::unique_ptr<Base::TrackViewComponent>, numModes> rows;
    std::array<std::unique_ptr<Components::LinkToggle>, numModes> bindToggles;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalInterchangeComponent)
};

} // namespace Quorel::UI::Layout
