/*
 * Draws a small centred heart, outlined or filled by the toggle state and tinted again at each
 * paint.
 */
#include "ui/widgets/FavouritesToggle.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

FavouritesToggle::FavouritesToggle() : hearts {Style::Artwork::heartOutline(), Style::Artwork::heartFilled()} {}

juce::Colour FavouritesToggle::getHeartColour (bool isOn, bool isHovered)
{
    if (isOn)
        return isHovered ? Colours::argb ("#FFFFFFFF") : Colours::textPrimary;

    // A hovered empty heart has the colour of a filled one at rest; only the shape tells them
    // apart.
    return isHovered ? Colours::textPrimary : Colours::textSecondary;
}

void FavouritesToggle::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const bool on = getToggleState();
    // replaceColour alters the drawable and looks for white, so a tinted original would no longer
    // match at the next paint.
    auto heart = hearts[on ? 1 : 0]->createCopy();
    heart->replaceColour (juce::Colours::white, getHeartColour (on, isHighlighted));

    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> box (b.getX() + (b.getWidth() - 12.0f) / 2.0f,
                                      b.getY() + (b.getHeight() - 10.0f) / 2.0f, 12.0f, 10.0f);
    // fillDestination stretches the heart to exactly 12 x 10, whatever its own proportions.
    heart->drawWithin (g, box, juce::RectanglePlacement::fillDestination, 1.0f);
}

} // namespace Quorel::UI::Components
