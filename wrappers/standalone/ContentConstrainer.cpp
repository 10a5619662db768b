/*
 * Applies the editor's size limits to the window around it. checkBounds takes the border from
 * computeBorder off the window's bounds, lets the editor's constrainer adjust the rest, and adds
 * the border again. The position is then settled from the edges being dragged.
 */
#include "wrappers/standalone/ContentConstrainer.h"

#include "wrappers/standalone/StandaloneContent.h"

namespace Quorel::Standalone
{

ContentConstrainer::ContentConstrainer (juce::ResizableWindow& windowToConstrain) : window (windowToConstrain) {}

juce::BorderSize<int> ContentConstrainer::computeBorder() const
{
    // Stays zero while the window has no peer or the peer cannot tell its frame size yet.
    juce::BorderSize<int> nativeFrame;
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            nativeFrame = *frame;

    auto border = nativeFrame.addedTo (window.getContentComponentBorder());
    if (contentComponent != nullptr)
        border = border.addedTo (contentComponent->getNotificationBorder());
    return border;
}

void ContentConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                      bool isStretchingBottom, bool isStretchingRight)
{
    auto* editorConstrainer = contentComponent != nullptr ? contentComponent->getEditorConstrainer() : nullptr;

    if (editorConstrainer == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                 isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = computeBorder();
    const auto requested = bounds;

    // With borders of 8 left and right, a window 816 wide is checked as an editor 800 wide; if the
    // editor insists on 900, the window becomes 916.
    border.subtractFrom (bounds);
    editorConstrainer->checkBounds (bounds, border.subtractedFrom (previousBounds), limits, isStretchingTop,
                                    isStretchingLeft, isStretchingBottom, isStretchingRight);
    border.addTo (bounds);
    // Only the size is taken from the editor's constrainer; a plain move keeps the requested
    // position.
    bounds = bounds.withPosition (requested.getPosition());

    // Keep the edge that is not being dragged where it was.
    if (isStretchingTop && !isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());
    if (!isStretchingTop && isStretchingBottom)
        bounds = bounds.withY (previousBounds.getY());
    // The width stays as constrained and the box shifts: a right edge at 1000 and a width of 500
    // give x 500.
    if (isStretchingLeft && !isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());
    if (!isStretchingLeft && isStretchingRight)
        bounds = bounds.withX (previousBounds.getX());
}

} // namespace Quorel::Standalone
