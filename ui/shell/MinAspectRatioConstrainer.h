#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The framework's size rules, then, with a minimum aspect ratio above 0, no narrower than the
    height times that ratio: widened at the edge being dragged. */
class MinAspectRatioConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    float minimumAspectRatio = 0.0f;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
};

} // namespace Quorel::UI::Layout
