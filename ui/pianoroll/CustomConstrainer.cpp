/*
 * Lets callbacks decide the bounds while a component is resized, and passes on the start and end
 * of the gesture. Without onCheckBounds the stock JUCE rules apply.
 */
#include "ui/pianoroll/CustomConstrainer.h"

namespace Quorel::UI::Utility
{
void CustomConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    if (!onCheckBounds)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    // The minimum width is applied before the callback sees the bounds, but its answer is used as
    // it is. With a minimum of 20, a left edge dragged to 95 against a right edge of 100 is put
    // back to 80.
    auto proposed = bounds;

    if (proposed.getWidth() < getMinimumWidth())
    {
        // Keep the edge that is not dragged where it is.
        if (isStretchingLeft)
            proposed.setLeft (proposed.getRight() - getMinimumWidth());
        else
            proposed.setWidth (getMinimumWidth());
    }

    bounds = onCheckBounds (proposed, previousBounds, isStretchingLeft, isStretchingRight);
}

void CustomConstrainer::resizeStart()
{
    if (onResizeStart)
        onResizeStart();
}

void CustomConstrainer::resizeEnd()
{
    if (onResizeEnd)
        onResizeEnd();
}
} // namespace Quorel::UI::Utility
