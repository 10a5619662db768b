#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A toggle drawn as its off or on radio image, filling its bounds. */
class RadioToggle : public juce::ToggleButton
{
public:
    RadioToggle();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::Image images[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioToggle)
};

} // namespace Quorel::UI::Components
