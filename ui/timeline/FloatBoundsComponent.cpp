#include "ui/timeline/FloatBoundsComponent.h"

namespace Quorel::UI::Utility
{
namespace
{
/** A rounded size grown by 2, or 0 when the rounded size is unusable. */
int grownSize (float size)
{
    const int rounded = juce::roundToInt (size);

    if (rounded <= -2 || rounded >= 2147483646)
        return 0;

    return rounded + 2;
}
} // namespace

void FloatBoundsComponent::setFloatBounds (juce::Rectangle<float> r)
{
    const int x = juce::roundToInt (r.getX()) - 1;
    const int y = juce::roundToInt (r.getY()) - 1;
    const int width = grownSize (r.getWidth());
    const int height = grownSize (r.getHeight());
    // Stored first: resized() lays out on the fractional bounds.
    dx = r.getX() - (float) x;
    dy = r.getY() - (float) y;
    dw = r.getWidth() - (float) width;
    dh = r.getHeight() - (float) height;
    setBounds (x, y, width, height);
}

juce::Rectangle<float> FloatBoundsComponent::getFloatBounds() const
{
    return {(float) getX() + dx, (float) getY() + dy, (float) getWidth() + dw, (float) getHeight() + dh};
}

juce::Rectangle<float> FloatBoundsComponent::getFloatLocalBounds() const
{
    return {dx, dy, (float) getWidth() + dw, (float) getHeight() + dh};
}

} // namespace Quorel::UI::Utility
