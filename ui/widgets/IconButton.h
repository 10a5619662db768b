#pragma once

#include "ui/widgets/IconImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** A push button drawn as its off image, or its on image while pressed, covering a box centred
    in its bounds. */
class IconButton : public juce::Button
{
public:
    explicit IconButton (IconImages images);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    /** Draws the image so that it covers the box centred in the bounds (aspect kept). */
    static void drawIcon (juce::Graphics&, const juce::Image&, juce::Rectangle<float> bounds, int boxWidth,
                          int boxHeight);

private:
    juce::Image images[2];
    int iconWidth, iconHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace Quorel::UI::Components
