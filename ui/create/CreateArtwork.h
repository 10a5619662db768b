#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The artwork of the Create page's own controls, drawn in code at its design size (twice the size
    it is shown at) and kept in the framework's image cache. */
class CreateArtwork
{
public:
    CreateArtwork() = delete;

    static constexpr int numMenuItems = 5;

    /** 206 x 1216 backdrop of the left menu. */
    static juce::Image leftMenuBackground();

    /** The picture of left-menu item 0 to 4 (Circle Of Fifths, Modulation, Explore, Colors,
        Sketch): 192 x 204, the Explore item 192 x 136. A white icon over a white label; the on
        picture adds a soft glow behind them. */
    static juce::Image leftMenuItem (int item, bool on);

    /** 64 x 64 speaker icons of the chord-preview toggle: muted (off) and sounding (on). */
    static juce::Image soundToggle (bool on);

    /** 40 x 40 cross of the clear button, normal and hovered. */
    static juce::Image clearCross (bool hovered);

    /** 38 x 38 radio button images, off and on. */
    static juce::Image radioButton (bool on);
};

} // namespace Quorel::UI::Style
