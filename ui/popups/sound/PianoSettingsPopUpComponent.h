#pragma once

#include "playback/engine/PlaybackEngine.h"
#include "ui/controls/LabelledSlider.h"
#include "ui/controls/SliderAttachedLabel.h"
#include "ui/popups/PopUpComponent.h"

#include <array>
#include <memory>
#include <vector>

namespace Quorel::UI::Layout
{

/** The sound settings of one track's built-in instrument: the envelope on four faders, the filter
    cutoff, reverb and delay on knobs, each bound to the engine's own parameter. Clicks outside the
    panel reach the editor below. */
class PianoSettingsPopUpComponent : public Components::PopUpComponent
{
public:
    /** A control with its value label. */
    struct Control
    {
        std::unique_ptr<Components::LabelledSlider> slider;
        std::unique_ptr<Components::SliderAttachedLabel> valueLabel;
    };

    static constexpr int stripHeight = 42;

    explicit PianoSettingsPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~PianoSettingsPopUpComponent() override;

    /** Binds the controls to the engine, or removes them for none. */
    void setEngine (::Quorel::Playback::PlaybackEngine* engine);

    const std::vector<Control>& getControls() const noexcept { return controls; }
    juce::Label& getSectionLabel (int section) noexcept { return sectionLabels[(size_t) section]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::array<juce::Label, 4> sectionLabels;
    std::vector<Control> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoSettingsPopUpComponent)
};

} // namespace Quorel::UI::Layout
