#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A teal pill with a centred text: the action buttons of the pop-ups. */
class HelpButton : public juce::Button
{
public:
    explicit HelpButton (const juce::String& buttonText);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    /** Text colour: bright while pressed, dimmer while hovered, dark otherwise. */
    static juce::Colour getTextColour (bool isHovered, bool isDown);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpButton)
};

} // namespace Quorel::UI::Components
