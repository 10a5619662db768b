#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Utility
{
/** A bounds constrainer whose decisions are made by its owner's callbacks. */
class CustomConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** Proposed bounds, previous bounds, left edge dragged, right edge dragged: the bounds to use. */
    std::function<juce::Rectangle<int> (juce::Rectangle<int>, juce::Rectangle<int>, bool, bool)> onCheckBounds;
    std::function<void()> onResizeStart;
    std::function<void()> onResizeEnd;

    ~CustomConstrainer() override = default;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
    void resizeStart() override;
    void resizeEnd() override;
};
} // namespace Quorel::UI::Utility
