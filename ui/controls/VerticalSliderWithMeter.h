#pragma once

#include "ui/controls/SliderWithMeter.h"
#include "ui/controls/VerticalSlider.h"

namespace Quorel::UI::Components
{

/** The volume fader of a mixer channel: a thumb over a vertical meter from -60 to +6 dB. */
class VerticalSliderWithMeter : public SliderWithMeter
{
public:
    class VerticalSliderWithMeterLnf : public VerticalSlider::VerticalSliderLnf
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

    private:
        juce::Image thumb;
    };

    /** An empty attachment makes an unbound fader. */
    VerticalSliderWithMeter (std::shared_ptr<IAttachment> attachment, const juce::String& name);
    ~VerticalSliderWithMeter() override;

private:
    VerticalSliderWithMeterLnf lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalSliderWithMeter)
};

} // namespace Quorel::UI::Components
