/*
 * Shows a parameter's value as centred text and picks a new one from a popup menu. mouseDown shows
 * the menu from createGridMenu asynchronously, and the chosen id comes back through
 * handleMenuResult, which writes to the parameter. The SliderAttachment is built on that same
 * parameter and this slider, whose value paint turns into text.
 */
#include "ui/timeline/GridSlider.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ParameterManagerAttachment.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"

#include <cmath>

namespace Quorel::UI::Components
{
using Core::Parameters::ParamData;

namespace
{
/** The text a parameter of any kind shows for a value. */
juce::String valueText (const ParamData& record, float value)
{
    // The parameter's own formatter comes first where it has one; a Choice uses the value as an
    // index into its names.
    switch (record.type)
    {
        case ParamData::Type::Bool:
            return record.boolToText != nullptr ? record.boolToText (value != 0.0f, 100)
                                                : juce::String (value != 0.0f ? "On" : "Off");
        case ParamData::Type::Choice:
            return record.choices[(int) value];
        case ParamData::Type::Int:
            return record.intToText != nullptr ? record.intToText ((int) value, 100, record)
                                               : juce::String ((int) value);
        default:
            return record.valueToText != nullptr ? record.valueToText (value, 100, record) : juce::String (value);
    }
}
} // namespace

GridSlider::GridSlider (Plugin::PluginAudioProcessor& processorToUse, Core::Parameters::ParameterManager& parameters,
                        const juce::String& parameterId) :
    juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
    processor (processorToUse)
{
    if (parameterId.isEmpty())
        return;

    parameter = std::make_shared<ParameterManagerAttachment> (parameters, parameterId);
    attachment = std::make_unique<SliderAttachment> (parameter, *this);
    // The id is also kept as a component property, readable without knowing this class.
    getProperties().set (Core::Parameters::IAttachment::attachedParamIdProperty, parameterId);
}

GridSlider::~GridSlider() = default;

juce::String GridSlider::getValueText() const
{
    if (parameter == nullptr)
        return juce::String ((int) getValue());

    return valueText (parameter->getParamData(), (float) getValue());
}

juce::PopupMenu GridSlider::createGridMenu() const
{
    juce::PopupMenu menu;

    if (parameter == nullptr)
        return menu;

    menu.setLookAndFeel (&getLookAndFeel());
    const auto& record = parameter->getParamData();

    // JUCE reports 0 for a dismissed menu, hence the + 1: with a range start of -3 the values 0,
    // -1, -2, -3 get ids 1, 2, 3, 4. A range that starts above 0 gives no items.
    for (int v = 0; v >= (int) record.range.start; --v)
        menu.addItem (std::abs (v) + 1, valueText (record, (float) v), true, false);

    return menu;
}

void GridSlider::handleMenuResult (int result)
{
    if (result >= 1 && parameter != nullptr)
    {
        parameter->beginGesture();
        // Undoes the id numbering of createGridMenu: id 4 gives -(4 - 1) = -3.
        parameter->setValue (Core::Parameters::AttachmentValue (-(float) (result - 1)), true, true);
        parameter->endGesture();
    }
}

void GridSlider::paint (juce::Graphics& g)
{
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.drawText (getValueText(), getLocalBounds(), juce::Justification::centred, true);
}

void GridSlider::mouseDown (const juce::MouseEvent&)
{
    if (parameter == nullptr)
        return;

    // The call returns while the menu is still open and the slider may be deleted before a choice,
    // so the callback holds a SafePointer.
    Style::showPopupMenuAsync (createGridMenu(), processor.getActiveEditor(), Style::makePopupMenuOptions(),
                               [safeThis = juce::Component::SafePointer<GridSlider> (this)] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->handleMenuResult (result);
                               });
}

} // namespace Quorel::UI::Components
