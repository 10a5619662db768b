#pragma once

#include "ui/controls/LabelledSlider.h"

namespace Quorel::UI::Components
{

/** A knob bound to one value: a white body with a pointer, a thin background arc and a value arc
    from the start, the top or the end of the range. Dragging right or up increases the value. */
class RotarySlider : public LabelledSlider
{
public:
    /** Where the value arc starts. */
    enum ArcOrigin
    {
        arcFromStart = 0,
        arcFromTop = 1,
        arcFromEnd = 2
    };

    class RotarySliderLnf : public juce::LookAndFeel_V4
    {
    public:
        explicit RotarySliderLnf (int arcOrigin);

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        /** The angle of the value and the angle its arc starts from. */
        static float valueAngle (int arcOrigin, float position, float startAngle, float endAngle);
        static float originAngle (int arcOrigin, float startAngle, float endAngle);

    private:
        const int arcOrigin;
        juce::Image body, pointer;
    };

    static constexpr float startAngle = 3.926991f;
    static constexpr float endAngle = 8.63938f;
    static constexpr int dragSensitivity = 250;

    /** An empty attachment makes an unbound knob. */
    RotarySlider (std::shared_ptr<IAttachment> attachment, const juce::String& name, int arcOrigin);
    ~RotarySlider() override;

    void valueChanged() override;

private:
    RotarySliderLnf lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySlider)
};

} // namespace Quorel::UI::Components
