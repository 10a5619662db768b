#pragma once

#include "processor/parameters/SliderAttachment.h"
#include "ui/widgets/ControlAttachedLabelEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace Quorel::UI::Components
{

/** The base of the knobs and faders that show their value in an attached label: the value shows
    while the pointer is over an enabled slider, a typed value is applied, a disabled slider is drawn
    at half opacity, and Shift makes a drag three times finer, also when pressed or released during
    the drag. A bound slider returns to its parameter's default on a double-click or an Alt-click. */
class LabelledSlider : public juce::Slider, public Utility::ControlAttachedLabelEmitter
{
public:
    using IAttachment = Core::Parameters::IAttachment;
    using ParamData = Core::Parameters::ParamData;

    static constexpr float valueHoldTimeMs = 500.0f;

    explicit LabelledSlider (const juce::String& name);
    ~LabelledSlider() override;

    // Slider listeners and label listeners are told apart by their type.
    using juce::Slider::addListener;
    using juce::Slider::removeListener;
    using Utility::ControlAttachedLabelEmitter::addListener;
    using Utility::ControlAttachedLabelEmitter::removeListener;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;

    void applyTypedValue (const juce::String& text) override;

    /** Null for an unbound slider. */
    IAttachment* getAttachment() const noexcept { return attachment.get(); }
    bool isFineDragging() const noexcept { return fineDrag; }
    int getNormalDragSensitivity() const noexcept { return normalSensitivity; }
    int getFineDragSensitivity() const noexcept { return fineSensitivity; }

    /** The value text of the faders: int and choice values through the int text, floats through the
        float text, identifiers through the identifier text; nothing for a switch. */
    static std::optional<juce::String> faderValueText (const ParamData& record, double value);

protected:
    /** Binds the slider; an empty pointer leaves it unbound. Call once the style is set. */
    void bind (std::shared_ptr<IAttachment> attachmentToUse);

    /** Pixels for a drag over the whole range, without and with Shift (at least 1). */
    void setDragSensitivities (int normal, int fine);

private:
    void setFineDrag (bool fine);

    std::shared_ptr<IAttachment> attachment;
    std::unique_ptr<SliderAttachment> sliderAttachment;
    int normalSensitivity = 200;
    int fineSensitivity = 600;
    bool fineDrag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledSlider)
};

} // namespace Quorel::UI::Components
