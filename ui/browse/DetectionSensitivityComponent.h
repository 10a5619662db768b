#pragma once

#include "ui/controls/HorizontalSliderWithMeter.h"
#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The pop-over of audio detection's input threshold ("detect_sensitivity"): a slider over the
    live input meter and a close button, on a rounded panel. Message thread. */
class DetectionSensitivityComponent : public juce::Component
{
public:
    explicit DetectionSensitivityComponent (Plugin::PluginAudioProcessor& processor);

    IconButton& getCloseButton() noexcept { return closeButton; }
    HorizontalSliderWithMeter& getThresholdSlider() noexcept { return thresholdSlider; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    Plugin::PluginAudioProcessor* processor;
    IconButton closeButton;
    HorizontalSliderWithMeter thresholdSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectionSensitivityComponent)
};

} // namespace Quorel::UI::Components
