/*
 * Chooses the image by toggle state alone, ignoring hover and press, and leaves the placing to
 * IconButton::drawIcon().
 */
#include "ui/widgets/IconToggle.h"

#include "ui/widgets/IconButton.h"

namespace Quorel::UI::Components
{

// Off goes in slot 0, as paintButton() expects.
IconToggle::IconToggle (IconImages icon) :
    images {icon.offImage, icon.onImage}, iconWidth (icon.width), iconHeight (icon.height)
{
}

void IconToggle::paintButton (juce::Graphics& g, bool, bool)
{
    IconButton::drawIcon (g, images[getToggleState() ? 1 : 0], getLocalBounds().toFloat(), iconWidth, iconHeight);
}

} // namespace Quorel::UI::Components
