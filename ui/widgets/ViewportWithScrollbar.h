#pragma once

#include "ui/widgets/CustomScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Components
{

/** The scroll container of every scrollable area: the viewport's own scrollbars stay hidden and
    two overlay scrollbars are laid over the content. They can fade in while the pointer is over
    the viewport, and their end handles (and a pinch) report zoom requests. */
class ViewportWithScrollbar : public juce::Viewport
{
public:
    ViewportWithScrollbar (bool allowVertical, bool allowHorizontal, const juce::String& name = {});
    ~ViewportWithScrollbar() override;

    void setShowScrollbarsOnHover (bool shouldShow);
    bool getShowScrollbarsOnHover() const noexcept { return showScrollbarsOnHover; }
    void setScrollbarAlpha (float alpha);
    void setScrollbarsAutoHide (bool shouldAutoHide);
    void setThumbHandlesEnabled (bool enabled);
    void setScrollbarsInset (bool shouldInset);
    /** Wide bars: 14 thick, not inset, handle zones of 30; otherwise 7 thick, inset, zones of 7. */
    void setWideScrollbars (bool wide);

    /** True while a handle of either scrollbar is being dragged. */
    bool isScrollbarInteracting() const noexcept;
    /** True while a mouse button is held on the horizontal scrollbar. */
    bool isHorizontalScrollbarInUse() const;

    void scrollToEnd (juce::NotificationType notification);

    CustomScrollbar& getVerticalBar() noexcept { return verticalBar; }
    CustomScrollbar& getHorizontalBar() noexcept { return horizontalBar; }
    float getScrollbarAlpha() const noexcept { return scrollbarAlpha; }

    std::function<void (int x, int y)> onVisibleAreaChanged;
    std::function<void (bool isVertical)> onScrollbarDoubleClick;
    std::function<void (float proportion, bool isStartHandle, bool isHorizontal)> onScrollbarHandleDrag;
    std::function<void()> onScrollbarHandleDragEnd;

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

    static constexpr int fadeOutMs = 250;

private:
    class ScrollBarListener : public juce::ScrollBar::Listener
    {
    public:
        std::function<void (juce::ScrollBar*, double)> moved;
        void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override { moved (bar, newRangeStart); }
    };

    void layOutScrollbars();
    bool contentExceeds (bool vertical) const;

    const bool verticalEnabled, horizontalEnabled;
    CustomScrollbar verticalBar {true};
    CustomScrollbar horizontalBar {false};
    ScrollBarListener scrollBarListener;
    juce::ComponentAnimator animator;
    float scrollbarAlpha = 1.0f;
    bool showScrollbarsOnHover = true;
    int scrollbarThickness = 7;
    float handleSize = 30.0f;
    bool insetScrollbars = true;
    float magnifyAccumulator = 0.0f;
    float magnifySensitivity = 0.25f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewportWithScrollbar)
};

} // namespace Quorel::UI::Components
