/*
 * Draws an outlined pill without a fill, its text brighter only while pressed. The constructor
 * stores the colours under JUCE's text button ids and paintButton() looks them up on each paint,
 * so an owner can replace them with setColour().
 */
#include "ui/widgets/TextPillButton.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

// The drawn text is this label, so a later setButtonText() does not change what is shown.
TextPillButton::TextPillButton (const juce::String& buttonText) : juce::Button (buttonText), label (buttonText)
{
    setColour (juce::TextButton::buttonColourId, Colours::outline);
    setColour (juce::TextButton::textColourOnId, Colours::textPrimary);
    setColour (juce::TextButton::textColourOffId, Colours::textSecondary);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TextPillButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (findColour (juce::TextButton::buttonColourId));
    // An 80 by 24 button gets a 79 by 23 outline, keeping the stroke inside the bounds.
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                            juce::jmax (b.getHeight() - 1.0f, 0.0f), b.getHeight() / 2.0f, 1.0f);

    g.setColour (findColour (isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
