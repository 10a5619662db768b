#pragma once

#include "processor/parameters/SliderAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::UI::Components
{

/** A value shown as text in a pill, changed by dragging up and down. A double-click calls
    onDoubleClick when set, else returns a bound value to its default. */
class TextSlider : public juce::Slider
{
public:
    using IAttachment = Core::Parameters::IAttachment;

    /** An empty id makes an unbound slider. */
    TextSlider (Core::Parameters::ParameterManager& manager, const juce::String& parameterId);
    /** An empty attachment makes an unbound slider. */
    explicit TextSlider (std::shared_ptr<IAttachment> attachment);
    ~TextSlider() override;

    void setBackgroundImageShown (bool shown);

    /** The text painted for the current value. */
    juce::String getDisplayText() const;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    std::function<void()> onDoubleClick;

private:
    void bind (std::shared_ptr<IAttachment> attachmentToUse);

    std::shared_ptr<IAttachment> attachment;
    std::shared_ptr<SliderAttachment> sliderAttachment;
    bool backgroundImageShown = true;
    juce::Image pill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextSlider)
};

} // namespace Quorel::UI::Components
