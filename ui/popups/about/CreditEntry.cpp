/*
 * Draws a title and its names side by side, split at two fifths of the width, and lets clicks
 * through.
 */
#include "ui/popups/about/CreditEntry.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{

CreditEntry::CreditEntry (const juce::String& titleToShow, const juce::String& namesToShow) :
    title (titleToShow), names (namesToShow)
{
    setInterceptsMouseClicks (false, false);
}

void CreditEntry::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    g.setFont (juce::Font());

    g.setColour (Style::Colours::whiteAt (0.45f));
    // The width comes to 0.4 * width - 7, so at 484 the title ends near 187 and the names start
    // near 201, 14 apart. A scale of 1.0 keeps the letters from being squeezed.
    g.drawFittedText (
        title,
        juce::Rectangle<float> (0.0f, 0.0f, juce::jmax (0.0f, width - (0.6f * width + 7.0f)), height).toNearestInt(),
        juce::Justification::topRight, 2, 1.0f);

    const auto namesLeft = 0.4f * width + 7.0f;
    g.setColour (Style::Colours::whiteAt (0.9f));
    g.drawFittedText (
        names, juce::Rectangle<float> (namesLeft, 0.0f, juce::jmax (0.0f, width - namesLeft), height).toNearestInt(),
        juce::Justification::topLeft, 8, 1.0f);
}

} // namespace Quorel::UI::Layout
