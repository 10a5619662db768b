#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A small cross that clears a tool's rows; the owner sets what a click does. Brighter while the
    mouse is over it. */
class ToolClearButton : public juce::Button
{
public:
    ToolClearButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolClearButton)
};

} // namespace Quorel::UI::Components
