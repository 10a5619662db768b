#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Components
{

/** A thin rounded thumb without a track. Its thumb can carry a handle at each end; dragging one
    reports the visible proportion it asks for instead of scrolling. */
class CustomScrollbar : public juce::ScrollBar
{
public:
    explicit CustomScrollbar (bool isVertical);
    ~CustomScrollbar() override;

    void setHandlesEnabled (bool enabled) { handlesEnabled = enabled; }
    bool areHandlesEnabled() const noexcept { return handlesEnabled; }
    void setHandleSize (float size) { handleSize = size; }
    float getHandleSize() const noexcept { return handleSize; }

    /** The thumb as last painted, in this scrollbar's coordinates. */
    juce::Rectangle<float> getThumbBounds() const noexcept { return thumbBounds; }
    bool isDraggingHandle() const noexcept { return draggingHandle; }

    /** The two parts of the thumb that act as handles: a handle's length from each end, or half
        the thumb when it is shorter than two handles. Empty before the first paint. */
    juce::Range<float> getStartHandleZone() const;
    juce::Range<float> getEndHandleZone() const;

    std::function<void (bool isVertical)> onDoubleClick;
    std::function<void (float proportion, bool isStartHandle, bool isHorizontal)> onHandleDrag;
    std::function<void()> onHandleDragEnd;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    /** Shared by every scrollbar: a look-and-feel sets up hundreds of colours when it is made,
        and the editor makes dozens of scrollbars whenever it rebuilds its pages. */
    class ScrollbarLnF : public juce::LookAndFeel_V4
    {
    public:
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                            int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    };

    /** Position along the scrollbar of an event. */
    float along (const juce::MouseEvent&) const;
    /** 1 in the start zone, 2 in the end zone, 0 elsewhere. */
    int zoneAt (float position) const;

    juce::SharedResourcePointer<ScrollbarLnF> lookAndFeel;
    juce::Rectangle<float> thumbBounds;
    bool handlesEnabled = true;
    bool draggingHandle = false;
    bool draggingStartHandle = false;
    float thumbLengthAtDragStart = 0.0f;
    float handleSize = 30.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomScrollbar)
};

} // namespace Quorel::UI::Components
