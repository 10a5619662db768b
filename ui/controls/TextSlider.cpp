/*
 * Shows a value as text on a pill image or inside a drawn outline, and changes it by vertical
 * dragging. A bound field keeps its slider and parameter in step through a SliderAttachment, and
 * the parameter's record decides how the number is worded. An unbound one shows a whole number.
 * Double-clicking runs the owner's handler if there is one and otherwise resets a bound parameter.
 */
#include "ui/controls/TextSlider.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;
using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;

// Keeps JUCE's default drag distance, while the other constructor derives one from the range. An
// empty id leaves the attachment null.
TextSlider::TextSlider (ParameterManager& manager, const juce::String& parameterId) :
    pill (Style::Artwork::textSliderPill())
{
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);

    if (parameterId.isNotEmpty())
        bind (std::make_shared<ParameterManagerAttachment> (manager, parameterId));
}

TextSlider::TextSlider (std::shared_ptr<IAttachment> attachmentToUse) : pill (Style::Artwork::textSliderPill())
{
    setSliderStyle (LinearVertical);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    bind (std::move (attachmentToUse));
    setSliderSnapsToMousePosition (false);

    // The distance in pixels for dragging through the full range. It stays at 700 for an unbound
    // field or a range that rounds to 0 units; otherwise each unit takes 50, so a range of 24
    // needs 1200.
    int sensitivity = 700;

    if (attachment != nullptr)
    {
        const auto& range = attachment->getParamData().range;
        const int units = juce::roundToInt (range.end - range.start);

        if (units > 0)
            sensitivity = 50 * units;
    }

    setMouseDragSensitivity (sensitivity);
}

TextSlider::~TextSlider() = default;

// The slider attachment gets this object by reference, so it must not be used beyond the slider's
// life. With null there is nothing to link, and the slider works alone.
void TextSlider::bind (std::shared_ptr<IAttachment> attachmentToUse)
{
    attachment = std::move (attachmentToUse);

    if (attachment != nullptr)
        sliderAttachment = std::make_shared<SliderAttachment> (attachment, *this);
}

void TextSlider::setBackgroundImageShown (bool shown)
{
    backgroundImageShown = shown;
    repaint();
}

juce::String TextSlider::getDisplayText() const
{
    const double value = getValue();

    if (attachment == nullptr)
        return juce::String (ParameterManager::toInt (value));

    const auto& record = attachment->getParamData();

    // Tested before the kinds, because the slider holds one number and cannot stand for several
    // differing values.
    if (!record.hasSingleValue)
        return Style::Names::mixedValuesPlaceholder;

    switch (record.type)
    {
        case ParamData::Type::Bool:
            return record.boolToText (value != 0.0, 0);
        case ParamData::Type::Choice:
            // No bounds check is needed to avoid a crash: a JUCE string array returns an empty
            // string for an index outside it, so the field would appear blank.
            return record.choices[ParameterManager::toInt (value)];
        case ParamData::Type::Float:
            return record.valueToText ((float) value, 0, record);
        case ParamData::Type::Int:
            return record.intToText (juce::roundToInt (value), 0, record);
        case ParamData::Type::UuidChoice:
        default:
            return juce::String (ParameterManager::toInt (value));
    }
}

void TextSlider::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (backgroundImageShown)
    {
        g.drawImage (pill, bounds, juce::RectanglePlacement::fillDestination);
    }
    else
    {
        g.setColour (Colours::outline);
        // A radius of half the height makes the ends round: 10 for a field 20 high. The half pixel
        // inset keeps the line within the bounds.
        g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                juce::jmax (bounds.getHeight() - 1.0f, 0.0f), bounds.getHeight() / 2.0f, 1.0f);
    }

    g.setColour (Colours::textPrimary);
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.drawText (getDisplayText(), bounds, juce::Justification::centred, true);
}

void TextSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // A handler takes the place of the reset; the two do not both run. With neither a handler nor
    // a parameter, nothing happens.
    if (onDoubleClick)
        onDoubleClick();
    else if (attachment != nullptr)
    {
        // One gesture, so that a host recording automation takes the reset.
        attachment->beginGesture();
        attachment->setValue (attachment->getParamData().defaultValue, true, true);
        attachment->endGesture();
    }
}

} // namespace Quorel::UI::Components
