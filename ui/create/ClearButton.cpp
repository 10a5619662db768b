/*
 * Paints one of two prepared cross images, picked by hover, in a centred square of fixed size.
 */
#include "ui/create/ClearButton.h"

#include "ui/create/CreateArtwork.h"

namespace Quorel::UI::Components
{

ClearButton::ClearButton() :
    juce::Button ("Clear"), images {Style::CreateArtwork::clearCross (false), Style::CreateArtwork::clearCross (true)}
{
}

void ClearButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Halving in float keeps an odd remainder centred: a width of 25 puts the box 2.5 pixels in.
    const auto bounds = getLocalBounds();
    const juce::Rectangle<float> box ((float) bounds.getX() + (float) (bounds.getWidth() - iconSize) / 2.0f,
                                      (float) bounds.getY() + (float) (bounds.getHeight() - iconSize) / 2.0f,
                                      (float) iconSize, (float) iconSize);
    g.drawImage (images[isMouseOver (false) ? 1 : 0], box, juce::RectanglePlacement::fillDestination);
}

} // namespace Quorel::UI::Components
