/*
 * Hands the component and its size rules to JUCE's corner resizer, which does the dragging.
 */
#include "ui/shell/CornerResizer.h"

namespace Quorel::UI::Layout
{

CornerResizer::CornerResizer (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeRules) :
    juce::ResizableCornerComponent (componentToResize, sizeRules)
{
}

} // namespace Quorel::UI::Layout
