/*
 * Implements a number field as a slider that paints just its text. Both constructors settle the
 * drag style and sensitivity and bind the parameter if there is one; from then on a
 * SliderAttachment links slider and parameter. In normal mode the mouse goes to the JUCE slider.
 * In menu mode a click opens a list of choices instead, and the result comes back later through
 * applyMenuResult. The attachment may be null, so each method that uses it checks first.
 */
#include "ui/controls/SmallTextSlider.h"

#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;
using Core::Parameters::ParameterManager;

namespace
{
constexpr int unboundDragSensitivity = 700;
}

SmallTextSlider::SmallTextSlider (Plugin::PluginAudioProcessor& processorToUse, ParameterManager& manager,
                                  const juce::String& parameterId) :
    processor (processorToUse)
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    int sensitivity = unboundDragSensitivity;

    if (parameterId.isNotEmpty())
    {
        bind (std::make_shared<ParameterManagerAttachment> (manager, parameterId));
        const auto& range = attachment->getParamData().range;
        const int units = juce::roundToInt (range.end - range.start);

        // The sensitivity is the drag distance in pixels for the full range, here 50 per unit: a
        // range of 1 to 16 takes 750. A range that rounds to 0 units keeps the default, since a
        // distance of 0 would be unusable.
        if (units > 0)
            sensitivity = 50 * units;
    }

    setMouseDragSensitivity (sensitivity);
}

SmallTextSlider::SmallTextSlider (Plugin::PluginAudioProcessor& processorToUse,
                                  std::shared_ptr<IAttachment> attachmentToUse) :
    processor (processorToUse)
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    bind (std::move (attachmentToUse));
    // Unlike the constructor taking an id, this one uses the fixed distance for bound fields too,
    // whatever their range.
    setMouseDragSensitivity (unboundDragSensitivity);
}

SmallTextSlider::~SmallTextSlider() = default;

void SmallTextSlider::bind (std::shared_ptr<IAttachment> attachmentToUse)
{
    attachment = std::move (attachmentToUse);

    // A null attachment leaves a working slider that writes to no parameter. The slider attachment
    // is declared after the attachment, so its reference is released first.
    if (attachment != nullptr)
        sliderAttachment = std::make_shared<SliderAttachment> (attachment, *this);
}

juce::String SmallTextSlider::getDisplayText() const
{
    const double value = getValue();
    const int whole = ParameterManager::toInt (value);

    if (attachment == nullptr)
        return juce::String (whole);

    const auto& record = attachment->getParamData();

    switch (record.type)
    {
        case ParamData::Type::Bool:
            return record.boolToText (value != 0.0, 0);
        case ParamData::Type::Choice:
            // An index outside the list is shown as a number: with three choices, 3 reads "3", not
            // a choice's name.
            return whole >= 0 && whole < record.choices.size() ? record.choices[whole] : juce::String (whole);
        case ParamData::Type::Float:
            return record.valueToText ((float) value, 0, record);
        case ParamData::Type::Int:
            return record.intToText (juce::roundToInt (value), 0, record);
        // Identifier choices have no text lookup here and share the plain number with unknown
        // kinds.
        case ParamData::Type::UuidChoice:
        default:
            return juce::String (whole);
    }
}

void SmallTextSlider::paint (juce::Graphics& g)
{
    g.setColour (isEnabled() ? Colours::textPrimary : Colours::textSecondary);
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.drawText (getDisplayText(), getLocalBounds().toFloat(), juce::Justification::centred, true);
}

juce::PopupMenu SmallTextSlider::createChoiceMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    if (attachment != nullptr && attachment->getParamData().type == ParamData::Type::Choice)
    {
        const auto& choices = attachment->getParamData().choices;

        // Ids start at 1 because JUCE reports a dismissed menu as 0.
        for (int i = 0; i < choices.size(); ++i)
            menu.addItem (i + 1, choices[i], true, false);
    }

    return menu;
}

void SmallTextSlider::applyMenuResult (int result, const ParamData& recordAtOpening)
{
    // The kind is judged by the record from opening time, but the write goes to the attachment
    // held now. Result 3 writes the value 2, and a dismissed menu writes nothing.
    if (recordAtOpening.type == ParamData::Type::Choice && result > 0 && attachment != nullptr)
        attachment->setValueAsCompleteGesture ((float) (result - 1));
}

void SmallTextSlider::mouseDown (const juce::MouseEvent& e)
{
    if (!showsPopupMenu)
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // A copy, because the menu answers after this method has returned. An unbound field passes a
    // default record.
    const auto record = attachment != nullptr ? attachment->getParamData() : ParamData();
    Style::showPopupMenuAsync (createChoiceMenu(), processor.getActiveEditor(), Style::makePopupMenuOptions(),
                               [safeThis = juce::Component::SafePointer<SmallTextSlider> (this), record] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->applyMenuResult (result, record);
                               });
}

void SmallTextSlider::mouseDrag (const juce::MouseEvent& e)
{
    // In menu mode the base never saw the mouse go down, so it must not be given a drag that did
    // not begin.
    if (!showsPopupMenu)
        juce::Slider::mouseDrag (e);
}

// The base is not called, so JUCE's own double-click reset does not happen; without a handler the
// click has no effect.
void SmallTextSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

} // namespace Quorel::UI::Components
