#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** An outlined pill with a centred text. Outline and text colours are the button's
    TextButton::buttonColourId, textColourOnId (pressed) and textColourOffId. */
class TextPillButton : public juce::Button
{
public:
    explicit TextPillButton (const juce::String& buttonText);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    const juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextPillButton)
};

} // namespace Quorel::UI::Components
