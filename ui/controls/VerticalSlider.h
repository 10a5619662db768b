#pragma once

#include "ui/controls/LabelledSlider.h"

namespace Quorel::UI::Components
{

/** A thin vertical fader with a ring thumb bound to one value. A drag moves the thumb with the
    pointer, from wherever it starts; with Shift three times slower. */
class VerticalSlider : public LabelledSlider
{
public:
    class VerticalSliderLnf : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

        /** The local bounds less the thumb radius at the top and the bottom. */
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    /** An empty attachment makes an unbound fader. */
    VerticalSlider (std::shared_ptr<IAttachment> attachment, const juce::String& name);
    ~VerticalSlider() override;

    void resized() override;
    void valueChanged() override;

private:
    VerticalSliderLnf lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalSlider)
};

} // namespace Quorel::UI::Components
