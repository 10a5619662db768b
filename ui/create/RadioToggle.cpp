/*
 * Draws a toggle by indexing a pair of images, loaded once at construction, with its toggle state:
 * 0 is off, 1 is on.
 */
#include "ui/create/RadioToggle.h"

#include "ui/create/CreateArtwork.h"

namespace Quorel::UI::Components
{

RadioToggle::RadioToggle() :
    images {Style::CreateArtwork::radioButton (false), Style::CreateArtwork::radioButton (true)}
{
}

void RadioToggle::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (images[getToggleState() ? 1 : 0], getLocalBounds().toFloat(),
                 juce::RectanglePlacement::fillDestination);
}

} // namespace Quorel::UI::Components
