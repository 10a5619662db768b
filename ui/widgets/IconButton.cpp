/*
 * Shows one of two images depending on whether the button is pressed; hovering makes no
 * difference. The placing sits in the static drawIcon(), which needs no button instance.
 */
#include "ui/widgets/IconButton.h"

namespace Quorel::UI::Components
{

IconButton::IconButton (IconImages icon) :
    juce::Button ({}), images {icon.offImage, icon.onImage}, iconWidth (icon.width), iconHeight (icon.height)
{
    setRepaintsOnMouseActivity (true);
}

void IconButton::drawIcon (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> bounds, int boxWidth,
                           int boxHeight)
{
    // A 19 by 16 box in 38 by 38 bounds starts at 9.5, 11.
    const juce::Rectangle<float> box (bounds.getX() + (bounds.getWidth() - (float) boxWidth) / 2.0f,
                                      bounds.getY() + (bounds.getHeight() - (float) boxHeight) / 2.0f, (float) boxWidth,
                                      (float) boxHeight);
    // An image of another aspect ratio spills over the box instead of being squeezed.
    g.drawImage (image, box, juce::RectanglePlacement::fillDestination);
}

void IconButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    drawIcon (g, images[isDown ? 1 : 0], getLocalBounds().toFloat(), iconWidth, iconHeight);
}

} // namespace Quorel::UI::Components
