/*
 * Draws a filled, outlined pill whose text colour alone reflects the mouse state. Each paint asks
 * getTextColour() for that colour, which depends on nothing but its two flags.
 */
#include "ui/widgets/HelpButton.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

HelpButton::HelpButton (const juce::String& buttonText) : juce::Button (buttonText)
{
    setButtonText (buttonText);
    setRepaintsOnMouseActivity (true);
}

juce::Colour HelpButton::getTextColour (bool isHovered, bool isDown)
{
    // Tested before hover, since a pressed button is usually hovered too.
    if (isDown)
        return Colours::textPrimary;

    if (isHovered)
        return Colours::whiteAt (0.75f);

    return Colours::blackAt (0.9f);
}

void HelpButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (Colours::accent);
    g.fillRoundedRectangle (b, b.getHeight() / 2.0f);
    // The half-pixel inset puts the one-pixel stroke on whole pixels, and jmax keeps the size from
    // going negative when the button is still empty.
    g.setColour (Colours::outline);
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                            juce::jmax (b.getHeight() - 1.0f, 0.0f), b.getHeight() / 2.0f, 1.0f);

    g.setColour (getTextColour (isHighlighted, isDown));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
