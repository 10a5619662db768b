#pragma once

#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/SliderAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Components
{

/** The time signature as text ("6/8"), dragged up and down: the numerator from the left half, the
    denominator from the right half, each through a hidden slider bound to its parameter. */
class TimeSigDoubleSlider : public juce::Component, public juce::SettableTooltipClient, private juce::Slider::Listener
{
public:
    TimeSigDoubleSlider (Core::Parameters::ParameterManager& manager, const juce::String& numeratorId,
                         const juce::String& denominatorId);
    ~TimeSigDoubleSlider() override;

    juce::Slider& getNumeratorSlider() noexcept { return numeratorSlider; }
    juce::Slider& getDenominatorSlider() noexcept { return denominatorSlider; }

    /** The text painted: the numerator, "/" and the denominator parameter's text. */
    juce::String getDisplayText();

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void sliderValueChanged (juce::Slider*) override { repaint(); }
    juce::Slider& activeSlider() noexcept { return numeratorActive ? numeratorSlider : denominatorSlider; }

    Core::Parameters::ParameterManager& parameterManager;
    const juce::String numeratorId, denominatorId;
    juce::Slider numeratorSlider {juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox};
    juce::Slider denominatorSlider {juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox};
    std::shared_ptr<SliderAttachment> numeratorAttachment, denominatorAttachment;
    bool numeratorActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSigDoubleSlider)
};

} // namespace Quorel::UI::Components
