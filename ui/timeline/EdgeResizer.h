#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A resizable edge that can be locked (it then shows its cursor and hover line but resizes
    nothing, leaving the press to its owner) and that draws a one-pixel line while the mouse is
    over it or dragging it. */
class EdgeResizer : public juce::ResizableEdgeComponent
{
public:
    EdgeResizer (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer,
                 Edge edgeToResize);

    void setLocked (bool shouldLock) noexcept { locked = shouldLock; }
    bool isLocked() const noexcept { return locked; }
    void setShowLine (bool shouldShow);
    Edge getEdge() const noexcept { return edge; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool showLine = false;
    Edge edge;
    bool locked = false;
};

} // namespace Quorel::UI::Components
