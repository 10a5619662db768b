#pragma once

#include "ui/controls/HorizontalSlider.h"
#include "ui/controls/SliderWithMeter.h"

namespace Quorel::UI::Components
{

/** A thumb over a horizontal meter, such as the detection sensitivity over the input level. */
class HorizontalSliderWithMeter : public SliderWithMeter
{
public:
    class HorizontalSliderWithMeterLnf : public HorizontalSlider::HorizontalSliderLnf
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

    private:
        juce::Image thumb;
    };

    /** An empty id makes an unbound fader. */
    HorizontalSliderWithMeter (Core::Parameters::ParameterManager& manager, const juce::String& parameterId,
                               const juce::String& name, float minDecibels, float maxDecibels);
    ~HorizontalSliderWithMeter() override;

private:
    HorizontalSliderWithMeterLnf lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSliderWithMeter)
};

} // namespace Quorel::UI::Components
