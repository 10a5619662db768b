/*
 * Keeps two overlay scrollbars and a viewport's position in step. Moving a bar goes through
 * scrollBarListener to setViewPosition; a change of the visible area comes back through
 * visibleAreaChanged to layOutScrollbars, which sets the bars from the view without notifying
 * again. Hovering shows and fades the bars, while handle drags and pinches are passed to the
 * owner's callbacks and change no zoom here.
 */
#include "ui/widgets/ViewportWithScrollbar.h"

namespace Quorel::UI::Components
{

ViewportWithScrollbar::ViewportWithScrollbar (bool allowVertical, bool allowHorizontal, const juce::String& name) :
    juce::Viewport (name), verticalEnabled (allowVertical), horizontalEnabled (allowHorizontal)
{
    // The built-in bars are off, but the last two arguments still allow scrolling along the
    // enabled axes without them.
    setScrollBarsShown (false, false, allowVertical, allowHorizontal);

    scrollBarListener.moved = [this] (juce::ScrollBar* bar, double newRangeStart)
    {
        // One listener serves both bars; each moves its own axis and keeps the other. Fractions
        // are dropped: a range start of 200.7 scrolls to 200.
        if (bar == &verticalBar)
            setViewPosition (getViewPositionX(), (int) newRangeStart);
        else
            setViewPosition ((int) newRangeStart, getViewPositionY());
    };

    for (auto* bar : {&verticalBar, &horizontalBar})
    {
        addAndMakeVisible (bar);
        bar->addListener (&scrollBarListener);
        bar->onHandleDrag = [this] (float proportion, bool isStart, bool isHorizontal)
        {
            if (onScrollbarHandleDrag)
                onScrollbarHandleDrag (proportion, isStart, isHorizontal);
        };
        bar->onDoubleClick = [this] (bool isVertical)
        {
            if (onScrollbarDoubleClick)
                onScrollbarDoubleClick (isVertical);
        };
        bar->onHandleDragEnd = [this]
        {
            if (onScrollbarHandleDragEnd)
                onScrollbarHandleDragEnd();
        };
    }

    // Listening to nested children too lets the hover handlers see the pointer entering and
    // leaving the content and the bars.
    addMouseListener (this, true);
}

ViewportWithScrollbar::~ViewportWithScrollbar()
{
    // The listener and the animator are declared after the bars and so destroyed before them; both
    // must let go of the bars first.
    removeMouseListener (this);
    animator.cancelAllAnimations (false);
    verticalBar.removeListener (&scrollBarListener);
    horizontalBar.removeListener (&scrollBarListener);
}

// When off, the hover handlers leave the bars as they are, and mouseMagnify reports nothing
// either.
void ViewportWithScrollbar::setShowScrollbarsOnHover (bool shouldShow) { showScrollbarsOnHover = shouldShow; }

// Only stored here; the bars take the new value at the next mouseEnter that shows them.
void ViewportWithScrollbar::setScrollbarAlpha (float alpha) { scrollbarAlpha = juce::jlimit (0.0f, 1.0f, alpha); }

void ViewportWithScrollbar::setScrollbarsAutoHide (bool shouldAutoHide)
{
    verticalBar.setAutoHide (shouldAutoHide);
    horizontalBar.setAutoHide (shouldAutoHide);
}

void ViewportWithScrollbar::setThumbHandlesEnabled (bool enabled)
{
    verticalBar.setHandlesEnabled (enabled);
    horizontalBar.setHandlesEnabled (enabled);
}

void ViewportWithScrollbar::setScrollbarsInset (bool shouldInset)
{
    insetScrollbars = shouldInset;
    layOutScrollbars();
}

void ViewportWithScrollbar::setWideScrollbars (bool wide)
{
    insetScrollbars = !wide;
    scrollbarThickness = wide ? 14 : 7;
    handleSize = wide ? 30.0f : 7.0f;
    verticalBar.setHandleSize (handleSize);
    horizontalBar.setHandleSize (handleSize);
    layOutScrollbars();
}

bool ViewportWithScrollbar::isScrollbarInteracting() const noexcept
{
    return verticalBar.isDraggingHandle() || horizontalBar.isDraggingHandle();
}

bool ViewportWithScrollbar::isHorizontalScrollbarInUse() const { return horizontalBar.isMouseButtonDown (true); }

void ViewportWithScrollbar::layOutScrollbars()
{
    const int t = scrollbarThickness;
    const int inset = insetScrollbars ? 7 : 0;
    const int w = getWidth(), h = getHeight();
    auto* content = getViewedComponent();
    const int contentWidth = content != nullptr ? content->getWidth() : 0;
    const int contentHeight = content != nullptr ? content->getHeight() : 0;

    // Asynchronous updates that are cancelled at once: the view is where the bars say already.
    if (verticalEnabled)
    {
        // In a view 400 wide, thickness 7 with inset 7 puts the bar at x 386; thickness 14 without
        // inset gives 386 too.
        verticalBar.setBounds (w - inset - t, 0, t, h);
        verticalBar.setRangeLimits (0.0, (double) contentHeight, juce::sendNotificationAsync);
        // The limits are set first because the current range is clipped to them. Content 1000 high
        // in a view 300 high, scrolled to 200, gives the range 200 to 500.
        verticalBar.setCurrentRange ((double) getViewPositionY(), (double) h, juce::sendNotificationAsync);
        verticalBar.cancelPendingUpdate();
    }

    if (horizontalEnabled)
    {
        horizontalBar.setBounds (0, h - inset - t, w, t);
        horizontalBar.setRangeLimits (0.0, (double) contentWidth, juce::sendNotificationAsync);
        horizontalBar.setCurrentRange ((double) getViewPositionX(), (double) w, juce::sendNotificationAsync);
        horizontalBar.cancelPendingUpdate();
    }
}

void ViewportWithScrollbar::resized()
{
    juce::Viewport::resized();
    // Needed even after the base call, which reports a visible area only if it changed; the bars'
    // bounds depend on the viewport's own size.
    layOutScrollbars();
}

void ViewportWithScrollbar::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged (area.getX(), area.getY());

    layOutScrollbars();
}

bool ViewportWithScrollbar::contentExceeds (bool vertical) const
{
    auto* content = getViewedComponent();

    if (content == nullptr)
        return false;

    return vertical ? content->getHeight() > getHeight() : content->getWidth() > getWidth();
}

void ViewportWithScrollbar::mouseEnter (const juce::MouseEvent&)
{
    if (!showScrollbarsOnHover)
        return;

    for (auto [bar, enabled] :
         {std::pair (&verticalBar, verticalEnabled), std::pair (&horizontalBar, horizontalEnabled)})
    {
        if (!enabled || !contentExceeds (bar->isVertical()))
            continue;

        // Ending a running fade-out leaves the bar hidden and transparent, so visibility and alpha
        // have to be set after this call.
        animator.cancelAnimation (bar, true);
        bar->setVisible (true);
        bar->setAlpha (scrollbarAlpha);
    }
}

void ViewportWithScrollbar::mouseExit (const juce::MouseEvent& e)
{
    if (!showScrollbarsOnHover)
        return;

    // Moving onto a child also sends an exit; the pointer is still over the viewport then.
    if (getLocalBounds().toFloat().contains (e.getEventRelativeTo (this).position))
        return;

    for (auto [bar, enabled] :
         {std::pair (&verticalBar, verticalEnabled), std::pair (&horizontalBar, horizontalEnabled)})
        if (enabled)
            animator.fadeOut (bar, fadeOutMs);
}

void ViewportWithScrollbar::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    auto* content = getViewedComponent();

    if (!onScrollbarHandleDrag || content == nullptr || !showScrollbarsOnHover || scaleFactor == 1.0f)
        return;

    // Small pinch steps add up until they reach 0.02. A factor of 1.05 adds 0.0125 and is held
    // back; a second one makes 0.025, which is reported and clears the sum.
    magnifyAccumulator += (scaleFactor - 1.0f) * magnifySensitivity;

    if (std::abs (magnifyAccumulator) < 0.02f)
        return;

    const float accumulated = magnifyAccumulator;
    magnifyAccumulator = 0.0f;

    // Content without width has no proportion to report.
    if (horizontalEnabled && content->getWidth() > 0)
    {
        // The proportion is the visible share of the content, so spreading the fingers lowers it:
        // 400 of 1600 is 0.25, and an accumulated 0.025 makes it 0.225.
        const float proportion =
            juce::jlimit (0.0f, 1.0f, (float) getWidth() / (float) content->getWidth() - accumulated);
        onScrollbarHandleDrag (proportion, false, true);
    }
}

void ViewportWithScrollbar::scrollToEnd (juce::NotificationType notification)
{
    // Brings the bars' limits up to the content's present size before moving to the end.
    layOutScrollbars();
    verticalBar.scrollToBottom (notification);

    if (horizontalEnabled)
    {
        auto* content = getViewedComponent();
        // Content 1000 wide in a view of 400 gives 600; content that fits gives 0.
        const int x = juce::jmax (0, (content != nullptr ? content->getWidth() : 0) - getWidth());
        setViewPosition (x, getViewPositionY());

        if (notification != juce::dontSendNotification)
            horizontalBar.setCurrentRangeStart ((double) x, notification);
    }
}

} // namespace Quorel::UI::Components
