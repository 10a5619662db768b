#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A 20 x 20 cross centred in its bounds, brighter while the mouse is over it. The owner sets
    onClick and the tooltip. */
class ClearButton : public juce::Button
{
public:
    static constexpr int iconSize = 20;

    ClearButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::Image images[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClearButton)
};

} // namespace Quorel::UI::Components
