#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The artwork of the Explore section, drawn in code at double resolution and kept in the
    framework's image cache. */
class ExploreArtwork
{
public:
    ExploreArtwork() = delete;

    /** 20 x 488 vertical bar beside the star: a faint rail with a light notch at its middle. */
    static juce::Image bar();
    /** 24 x 24 on/off symbol of the dynamic scale toggle, dim (off) or accent (on). */
    static juce::Image powerSymbol (bool on);
    /** 100 x 100 padlock of the scale lock, open and dim or closed and bright. */
    static juce::Image padlock (bool closed);
    /** 48 x 48 minus and plus of the transpose buttons, dim or bright (pressed). */
    static juce::Image minus (bool pressed);
    static juce::Image plus (bool pressed);
};

} // namespace Quorel::UI::Style
