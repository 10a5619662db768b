#pragma once

#include "ui/controls/LabelledSlider.h"

#include <functional>

namespace Quorel::UI::Components
{

/** The base of the faders that carry a two-channel level meter as their track: two bars of 87
    pixels filled along a red, yellow and green gradient, read from levelSource every 33 ms. */
class SliderWithMeter : public LabelledSlider, public juce::MultiTimer
{
public:
    static constexpr int meterTimerId = 1;
    static constexpr int meterIntervalMs = 33;
    static constexpr float meterLength = 87.0f;

    ~SliderWithMeter() override;

    /** The linear peak level (1 is full scale) of channel 0 or 1; message thread. */
    std::function<float (int channel)> levelSource;

    /** The level shown now: from levelSource, 0.5 and 0.4 without one, 0 while disabled. */
    float getShownLevel (int channel) const;

    /** The share of the bar a level fills, through the meter's decibel range. */
    float levelProportion (float level) const;

    juce::Rectangle<float> getMeterBar (int channel) const { return meterBars[channel == 0 ? 0 : 1]; }
    /** The part of a bar filled for the level. */
    juce::Rectangle<float> getFilledBar (int channel, float level) const;
    float getLastLevel (int channel) const noexcept { return levels[channel == 0 ? 0 : 1]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged() override;
    void timerCallback (int timerId) override;
    void timerCallback() override;

protected:
    SliderWithMeter (const juce::String& name, bool isVertical, float minDecibels, float maxDecibels);

private:
    const bool vertical;
    float levels[2] {0.0f, 0.0f};
    juce::Rectangle<float> meterBars[2];
    juce::ColourGradient meterGradient;
    juce::NormalisableRange<float> meterRange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderWithMeter)
};

} // namespace Quorel::UI::Components
