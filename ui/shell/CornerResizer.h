#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The 12 x 12 resize handle in the editor's bottom-right corner, drawn by the look-and-feel. */
class CornerResizer : public juce::ResizableCornerComponent
{
public:
    static constexpr int size = 12;

    CornerResizer (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeRules);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CornerResizer)
};

} // namespace Quorel::UI::Layout
