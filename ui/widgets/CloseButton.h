#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The cross of the pop-ups, drawn in a 16 x 16 box centred in its bounds: brighter while
    pressed. */
class CloseButton : public juce::Button
{
public:
    CloseButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    static constexpr int iconSize = 16;

private:
    juce::Image offImage, onImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
};

} // namespace Quorel::UI::Components
