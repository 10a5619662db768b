/*
 * Looks up, measures and paints tooltips. getTipFor supplies the text, getTooltipBounds turns it
 * into a box on the screen, and drawTooltip paints that box with the styled text from makeTipText.
 * Measuring and drawing share tipFont and setLayoutOptions, so the measured size fits what is
 * drawn; the padding numbers in the two methods have to be kept in step by hand.
 */
#include "ui/widgets/TooltipWindowComponent.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

namespace
{
const juce::String scaleNotesMarker ("Scale Notes");

juce::Font tipFont() { return Style::getInterMediumTypeface().withPointHeight (12.0f); }

void setLayoutOptions (juce::AttributedString& text)
{
    text.setJustification (juce::Justification::centredLeft);
    text.setLineSpacing (0.0f);
    text.setWordWrap (juce::AttributedString::byWord);
}
} // namespace

std::pair<juce::String, juce::String> TooltipWindowComponent::splitTip (const juce::String& tipText)
{
    const auto colon = tipText.indexOfChar (':');

    if (colon < 0)
        return {tipText.trim(), {}};

    // Later colons stay in the description: "Rate: 1:4" gives "Rate" and "1:4".
    return {tipText.substring (0, colon).trim(), tipText.substring (colon + 1).trim()};
}

juce::AttributedString TooltipWindowComponent::TooltipWindowLnf::makeTipText (const juce::String& tipText)
{
    const auto [title, description] = splitTip (tipText);
    juce::AttributedString text;
    setLayoutOptions (text);
    text.append (title, tipFont(), Colours::textPrimary);

    if (description.isNotEmpty())
    {
        // Only the title decides the colour, while getTooltipBounds looks for the marker in the
        // whole tip.
        const auto colour = title.contains (scaleNotesMarker) ? Colours::scaleNoteBlue : Colours::textSecondary;
        text.append ("  " + description, tipFont(), colour);
    }

    return text;
}

juce::Rectangle<int> TooltipWindowComponent::TooltipWindowLnf::getTooltipBounds (const juce::String& tipText,
                                                                                 juce::Point<int> screenPos,
                                                                                 juce::Rectangle<int> parentArea)
{
    juce::AttributedString text;
    setLayoutOptions (text);
    text.append (tipText, tipFont());

    juce::TextLayout layout;
    layout.createLayout (text, tipText.contains (scaleNotesMarker) ? 197.0f : 190.0f);

    const int w = (int) (layout.getWidth() + 20.0f);
    const int h = (int) (layout.getHeight() + 20.0f);
    juce::Rectangle<int> box (screenPos.x, screenPos.y, w, h);

    // A box that would cross the right edge is moved back to touch it: with the edge at 800, x 700
    // and w 150, x becomes 650. The bottom edge works the same way.
    if (!parentArea.contains (juce::Point<int> (screenPos.x + w, screenPos.y)))
        box.setX (parentArea.getRight() - w);

    if (!parentArea.contains (juce::Point<int> (screenPos.x, screenPos.y + h)))
        box.setY (parentArea.getBottom() - h);

    return box;
}

void TooltipWindowComponent::TooltipWindowLnf::drawTooltip (juce::Graphics& g, const juce::String& tipText, int width,
                                                            int height)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (Colours::popUpBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (Colours::argb ("#FF000000"));
    // Each outline is inset by half its thickness, so the stroke stays inside the component; jmax
    // keeps tiny sizes from going negative.
    g.drawRoundedRectangle (0.25f, 0.25f, juce::jmax (0.0f, w - 0.5f), juce::jmax (0.0f, h - 0.5f), 8.0f, 0.5f);
    g.setColour (Colours::whiteAt (0.25f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 8.0f, 1.0f);

    // The text area is 4 larger each way than the box less its padding of 20, which leaves slack
    // for the box size having been cut to whole pixels.
    makeTipText (tipText).draw (g,
                                {8.0f, 8.0f, juce::jmax (0.0f, w - 20.0f) + 4.0f, juce::jmax (0.0f, h - 20.0f) + 4.0f});
}

TooltipWindowComponent::TooltipWindowComponent() : juce::TooltipWindow (nullptr, defaultDelayMs)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setLookAndFeel (&lookAndFeel);
}

// lookAndFeel is a member and is destroyed before the base component, so it must be detached
// first.
TooltipWindowComponent::~TooltipWindowComponent() { setLookAndFeel (nullptr); }

juce::String TooltipWindowComponent::getTipFor (juce::Component& component)
{
    if (!tooltipsEnabled || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
    {
        // Recorded only for tip clients, even when their tip is empty; a refused lookup leaves the
        // earlier component in place.
        lastTipComponent = &component;
        return client->getTooltip();
    }

    return {};
}

} // namespace Quorel::UI::Components
