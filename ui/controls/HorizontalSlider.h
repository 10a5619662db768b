#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/controls/LabelledSlider.h"

namespace Quorel::UI::Components
{

/** A thin horizontal fader with a ring thumb; on a range symmetric about 0 its value track grows
    from the centre. */
class HorizontalSlider : public LabelledSlider
{
public:
    class HorizontalSliderLnf : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

        /** The local bounds less the thumb radius at the left and the right. */
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        /** Where the value track starts: the left end, or the position of 0 on a symmetric range. */
        static float trackStart (juce::Slider&, float x, float width);
    };

    /** An unbound fader. */
    HorizontalSlider (Plugin::PluginAudioProcessor& processor, const juce::String& name);
    /** Named after the attachment's label. */
    HorizontalSlider (Plugin::PluginAudioProcessor& processor, std::shared_ptr<IAttachment> attachment);
    ~HorizontalSlider() override;

    void resized() override;
    void valueChanged() override;

private:
    void setUp();

    Plugin::PluginAudioProcessor& processor;
    HorizontalSliderLnf lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSlider)
};

} // namespace Quorel::UI::Components
