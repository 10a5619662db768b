/*
 * Takes the base class's result and widens it where it is too narrow for its height, leaving the
 * edge opposite the dragged one in place.
 */
#include "ui/shell/MinAspectRatioConstrainer.h"

#include <cmath>

namespace Quorel::UI::Layout
{

void MinAspectRatioConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                             const juce::Rectangle<int>& limits, bool isStretchingTop,
                                             bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    if (minimumAspectRatio <= 0.0f)
        return;

    // Rounded up so that the ratio is met in whole pixels: height 101 at ratio 1.5 needs 152, not
    // 151.
    const auto minimumWidth = (int) std::ceil ((float) bounds.getHeight() * minimumAspectRatio);
    if (bounds.getWidth() >= minimumWidth)
        return;

    // setLeft() keeps the right edge still, setWidth() the left one.
    if (isStretchingLeft)
        bounds.setLeft (bounds.getRight() - juce::jmax (0, minimumWidth));
    else
        bounds.setWidth (minimumWidth);
}

} // namespace Quorel::UI::Layout
