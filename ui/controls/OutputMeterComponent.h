#pragma once

#include "processor/PluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The two-channel output meter: two thin bars showing the peaks of the processor's most recent
    output block from -60 to +6 dB, read 60 times a second. */
class OutputMeterComponent : public juce::Component, public juce::Timer, public juce::SettableTooltipClient
{
public:
    static constexpr int refreshRateHz = 60;

    explicit OutputMeterComponent (Plugin::PluginAudioProcessor& processor);
    ~OutputMeterComponent() override;

    float getLeftLevel() const noexcept { return leftLevel; }
    float getRightLevel() const noexcept { return rightLevel; }
    juce::Rectangle<float> getLeftBar() const noexcept { return leftBar; }
    juce::Rectangle<float> getRightBar() const noexcept { return rightBar; }

    /** The share of a bar a level fills: 0 at -60 dB or below, 1 at +6 dB or above. */
    float levelFraction (float level) const;

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    Plugin::PluginAudioProcessor& processor;
    float leftLevel = 0.0f, rightLevel = 0.0f;
    juce::Rectangle<float> leftBar, rightBar;
    juce::NormalisableRange<float> decibelRange {-60.0f, 6.0f, 0.01f, 1.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputMeterComponent)
};

} // namespace Quorel::UI::Components
