/*
 * Adds a lock and a hover line to JUCE's resizable edge. While locked, the mouse handlers keep
 * events from the base class, so nothing is resized; the line ignores the lock.
 */
#include "ui/timeline/EdgeResizer.h"

namespace Quorel::UI::Components
{

EdgeResizer::EdgeResizer (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer,
                          Edge edgeToResize) :
    juce::ResizableEdgeComponent (componentToResize, boundsConstrainer, edgeToResize),
    edge (edgeToResize)
{
    // paint depends on the hover state, so entering and leaving must trigger a repaint.
    setRepaintsOnMouseActivity (true);
}

void EdgeResizer::setShowLine (bool shouldShow)
{
    showLine = shouldShow;
    repaint();
}

void EdgeResizer::mouseDown (const juce::MouseEvent& e)
{
    // The base class notes the starting bounds on the press and its drag builds on them, so keep
    // the lock unchanged during a gesture.
    if (!locked)
        juce::ResizableEdgeComponent::mouseDown (e);
}

void EdgeResizer::mouseDrag (const juce::MouseEvent& e)
{
    if (!locked)
        juce::ResizableEdgeComponent::mouseDrag (e);
}

void EdgeResizer::mouseUp (const juce::MouseEvent& e)
{
    if (!locked)
        juce::ResizableEdgeComponent::mouseUp (e);
}

void EdgeResizer::paint (juce::Graphics& g)
{
    if (!showLine || !isMouseOverOrDragging())
        return;

    g.setColour (juce::Colours::white.withAlpha (0.45f));

    switch (edge)
    {
        case topEdge:
            g.fillRect (0, 1, getWidth(), 1);
            break;
        case leftEdge:
            g.fillRect (1, 0, 1, getHeight());
            break;
        case rightEdge:
            g.fillRect (getWidth() - 2, 0, 1, getHeight());
            break;
        case bottomEdge:
            break;
    }
}

} // namespace Quorel::UI::Components
