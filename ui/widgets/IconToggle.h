#pragma once

#include "ui/widgets/IconImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** An on/off toggle drawn as its on or off image, covering a box centred in its bounds. */
class IconToggle : public juce::ToggleButton
{
public:
    explicit IconToggle (IconImages images);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::Image images[2];
    int iconWidth, iconHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconToggle)
};

} // namespace Quorel::UI::Components
