/*
 * Paints a rounded thumb with optional end handles and turns drags on them into a requested
 * visible proportion. Painting records the thumb's bounds, and the mouse methods test against that
 * record, so hit areas follow the last paint. A press in a handle zone starts a handle drag that
 * bypasses the base class; any other press scrolls as usual.
 */
#include "ui/widgets/CustomScrollbar.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

void CustomScrollbar::ScrollbarLnF::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                                   int height, bool isVertical, int thumbStart, int thumbSize,
                                                   bool isMouseOver, bool isMouseDown)
{
    // Only a CustomScrollbar has bounds to record and handles to draw; other scrollbars get the
    // standard drawing.
    auto* custom = dynamic_cast<CustomScrollbar*> (&bar);

    if (custom == nullptr)
    {
        LookAndFeel_V4::drawScrollbar (g, bar, x, y, width, height, isVertical, thumbStart, thumbSize, isMouseOver,
                                       isMouseDown);
        return;
    }

    auto& scrollbar = *custom;
    const auto thumb = isVertical ? juce::Rectangle<int> (x, thumbStart, width, thumbSize).toFloat()
                                  : juce::Rectangle<int> (thumbStart, y, thumbSize, height).toFloat();
    scrollbar.thumbBounds = thumb;

    const float thickness = isVertical ? thumb.getWidth() : thumb.getHeight();
    const float length = isVertical ? thumb.getHeight() : thumb.getWidth();
    g.setColour (Colours::textSecondary);
    g.fillRoundedRectangle (thumb, thickness / 2.0f);

    const float handleSize = scrollbar.handleSize;

    // With the default size of 30 the handles are drawn only on thumbs of at least 60 pixels. On
    // shorter ones the zones still respond, each covering half the thumb.
    if (!scrollbar.handlesEnabled || length < 2.0f * handleSize)
        return;

    g.setColour (Colours::textPrimary);
    const float handleLength = juce::jmax (handleSize - 6.0f, 0.0f);
    const float handleThickness = juce::jmax (thickness - 6.0f, 0.0f);
    const float start = isVertical ? thumb.getY() : thumb.getX();
    const float across = isVertical ? thumb.getCentreX() : thumb.getCentreY();

    // The handles sit half a handle's length in from each end: a thumb from 100 to 180 with size
    // 30 has them centred at 115 and 165.
    for (const float centre : {start + handleSize / 2.0f, start + length - handleSize / 2.0f})
    {
        const auto handle = isVertical
                                ? juce::Rectangle<float> (handleThickness, handleLength).withCentre ({across, centre})
                                : juce::Rectangle<float> (handleLength, handleThickness).withCentre ({centre, across});
        g.fillRoundedRectangle (handle, 4.0f);
    }
}

CustomScrollbar::CustomScrollbar (bool isVertical) : juce::ScrollBar (isVertical)
{
    setLookAndFeel (&lookAndFeel.getObject());
}

// The look-and-feel member is destroyed before the base class, so the base must let go of it
// first.
CustomScrollbar::~CustomScrollbar() { setLookAndFeel (nullptr); }

juce::Range<float> CustomScrollbar::getStartHandleZone() const
{
    const bool isVerticalBar = isVertical();
    const float start = isVerticalBar ? thumbBounds.getY() : thumbBounds.getX();
    const float length = isVerticalBar ? thumbBounds.getHeight() : thumbBounds.getWidth();
    // A thumb of 100 with size 30 gives max (50, 70) = 70 and so a zone of 30; a thumb of 40 gives
    // max (20, 10) = 20, which is half.
    const float endZoneStart = juce::jmax (length / 2.0f, length - handleSize);
    return {start, start + (length - endZoneStart)};
}

juce::Range<float> CustomScrollbar::getEndHandleZone() const
{
    const bool isVerticalBar = isVertical();
    const float start = isVerticalBar ? thumbBounds.getY() : thumbBounds.getX();
    const float length = isVerticalBar ? thumbBounds.getHeight() : thumbBounds.getWidth();
    return {start + juce::jmax (length / 2.0f, length - handleSize), start + length};
}

float CustomScrollbar::along (const juce::MouseEvent& e) const { return isVertical() ? e.position.y : e.position.x; }

int CustomScrollbar::zoneAt (float position) const
{
    if (!handlesEnabled || thumbBounds.isEmpty())
        return 0;

    if (getStartHandleZone().contains (position))
        return 1;

    const auto endZone = getEndHandleZone();
    // A juce::Range excludes its end, so the midpoint of a short thumb falls to the end zone. The
    // comparison here is written out to include the thumb's last edge.
    return position >= endZone.getStart() && position <= endZone.getEnd() ? 2 : 0;
}

void CustomScrollbar::mouseMove (const juce::MouseEvent& e)
{
    if (zoneAt (along (e)) != 0)
        setMouseCursor (isVertical() ? juce::MouseCursor::TopEdgeResizeCursor
                                     : juce::MouseCursor::LeftEdgeResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void CustomScrollbar::mouseDown (const juce::MouseEvent& e)
{
    if (const auto zone = zoneAt (along (e)); zone != 0)
    {
        draggingHandle = true;
        draggingStartHandle = zone == 1;
        // The length is frozen here because the thumb may be resized and repainted during the
        // drag, while the mouse distance is still measured from the press.
        thumbLengthAtDragStart = isVertical() ? thumbBounds.getHeight() : thumbBounds.getWidth();
        return;
    }

    juce::ScrollBar::mouseDown (e);
}

void CustomScrollbar::mouseDrag (const juce::MouseEvent& e)
{
    if (!draggingHandle)
    {
        juce::ScrollBar::mouseDrag (e);
        return;
    }

    auto distance = (float) (isVertical() ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX());

    // Pulling the start handle towards the start lengthens the thumb, so its sign is reversed.
    if (draggingStartHandle)
        distance = -distance;

    const auto length = (float) (isVertical() ? getHeight() : getWidth());
    // On a 200-pixel bar, a 50-pixel thumb whose start handle is pulled 30 pixels outwards asks
    // for 80 / 200 = 0.4. A bar without length asks for everything.
    const auto proportion =
        length > 0.0f ? juce::jlimit (0.0f, 1.0f, (distance + thumbLengthAtDragStart) / length) : 1.0f;

    if (onHandleDrag)
        onHandleDrag (proportion, draggingStartHandle, !isVertical());
}

void CustomScrollbar::mouseUp (const juce::MouseEvent& e)
{
    // Called before the flags are cleared, so the callback still sees isDraggingHandle() as true.
    if (draggingHandle && onHandleDragEnd)
        onHandleDragEnd();

    draggingHandle = false;
    draggingStartHandle = false;
    thumbLengthAtDragStart = 0.0f;
    juce::ScrollBar::mouseUp (e);
}

void CustomScrollbar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick (isVertical());
}

} // namespace Quorel::UI::Components
