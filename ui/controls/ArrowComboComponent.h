#pragma once

#include "processor/parameters/SliderAttachment.h"
#include "sequencer/observers/ISubject.h"
#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Quorel::UI::Components
{

/** A stepped value shown as text between a left and a right arrow. The arrows step the value by
    one within its range unless onPrevious or onNext is set; the value cannot be dragged. */
class ArrowComboComponent : public juce::Slider, public Core::Sequencer::ISubject
{
public:
    using IAttachment = Core::Parameters::IAttachment;

    /** An empty id makes an unbound combo. */
    ArrowComboComponent (Core::Parameters::ParameterManager& manager, const juce::String& parameterId);
    /** An empty attachment makes an unbound combo. */
    explicit ArrowComboComponent (std::shared_ptr<IAttachment> attachment);
    ~ArrowComboComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;

    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }

    std::function<void()> onPrevious, onNext, onDoubleClick;

private:
    ArrowComboComponent();
    void bind (std::shared_ptr<IAttachment> attachmentToUse);
    void step (int direction);

    std::shared_ptr<IAttachment> attachment;
    std::shared_ptr<SliderAttachment> sliderAttachment;
    IconButton previousButton, nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowComboComponent)
};

} // namespace Quorel::UI::Components
