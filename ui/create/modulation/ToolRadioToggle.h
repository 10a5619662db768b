#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A round option of a radio list: a ring, with a dot while on, filling its bounds. */
class ToolRadioToggle : public juce::ToggleButton
{
public:
    ToolRadioToggle();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolRadioToggle)
};

} // namespace Quorel::UI::Components
