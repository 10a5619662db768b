/*
 * Connects a slider to a parameter attachment and to its value label, and switches between a
 * normal and a fine drag rate. The fine flag is set on mouse down, followed during the drag and
 * cleared on mouse up; setDragSensitivities and setFineDrag both pass the rate in force to
 * juce::Slider. Subclasses supply the rates and call bind.
 */
#include "ui/controls/LabelledSlider.h"

namespace Quorel::UI::Components
{

LabelledSlider::LabelledSlider (const juce::String& name) : Utility::ControlAttachedLabelEmitter (name, valueHoldTimeMs)
{
}

LabelledSlider::~LabelledSlider() = default;

void LabelledSlider::bind (std::shared_ptr<IAttachment> attachmentToUse)
{
    attachment = std::move (attachmentToUse);

    if (attachment != nullptr)
        sliderAttachment = std::make_unique<SliderAttachment> (attachment, *this);
}

void LabelledSlider::setDragSensitivities (int normal, int fine)
{
    // A collapsed control may pass 0, but the drag extent has to be at least 1 pixel. Changing the
    // rates during a drag keeps the fine or normal mode.
    normalSensitivity = juce::jmax (1, normal);
    fineSensitivity = juce::jmax (1, fine);
    setMouseDragSensitivity (fineDrag ? fineSensitivity : normalSensitivity);
}

void LabelledSlider::setFineDrag (bool fine)
{
    fineDrag = fine;
    setMouseDragSensitivity (fineDrag ? fineSensitivity : normalSensitivity);
}

void LabelledSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (isEnabled())
        beginValueDisplay();
}

void LabelledSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (isEnabled())
        endValueDisplay();
}

void LabelledSlider::mouseDown (const juce::MouseEvent& e)
{
    setFineDrag (e.mods.isShiftDown());
    juce::Slider::mouseDown (e);
}

void LabelledSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The slider measures a drag from its start. With rates of 200 and 600, 100 pixels move the
    // value by half the range; changing the rate without a restart would pull that back to a
    // sixth.
    if (e.mods.isShiftDown() != fineDrag)
    {
        // A new drag from here at the new rate, so the value goes on from where it is. The host
        // keeps seeing the one gesture the user makes: the attachment is not told of the restart.
        if (sliderAttachment != nullptr)
            removeListener (static_cast<juce::Slider::Listener*> (sliderAttachment.get()));

        // The base method is called because this class's own mouseUp would clear the fine flag.
        juce::Slider::mouseUp (e);
        setFineDrag (e.mods.isShiftDown());
        juce::Slider::mouseDown (e);

        if (sliderAttachment != nullptr)
            addListener (static_cast<juce::Slider::Listener*> (sliderAttachment.get()));
    }

    juce::Slider::mouseDrag (e);
}

void LabelledSlider::mouseUp (const juce::MouseEvent& e)
{
    setFineDrag (false);
    juce::Slider::mouseUp (e);
}

void LabelledSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

void LabelledSlider::applyTypedValue (const juce::String& text)
{
    // juce::Slider calls valueChanged inside setValue and tells its listeners later, so the
    // display opens after the subclass has seen the new value.
    setValue (getValueFromText (text), juce::sendNotificationAsync);
    beginValueDisplay();
}

std::optional<juce::String> LabelledSlider::faderValueText (const ParamData& record, double value)
{
    using Type = ParamData::Type;

    switch (record.type)
    {
        case Type::Int:
        case Type::Choice:
            return record.intToText (Core::Parameters::ParameterManager::toInt (value), 100, record);
        case Type::Float:
            return record.valueToText ((float) value, 100, record);
        case Type::UuidChoice:
            // The text comes from the identifier in the record; the value argument is not used
            // here.
            return record.bigValueToText (record.currentBigValue);
        case Type::Bool:
        default:
            return std::nullopt;
    }
}

} // namespace Quorel::UI::Components
