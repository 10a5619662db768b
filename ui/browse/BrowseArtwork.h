#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The raster artwork of the Browse page, drawn in code at twice its display size and kept in the
    framework's image cache. */
class BrowseArtwork
{
public:
    BrowseArtwork() = delete;

    /** 56 x 56 five-line staff with two note heads: the current-scale header's icon. */
    static juce::Image currentScaleIcon();
    /** 56 x 56 waveform over a keyboard: the detection header's icon. */
    static juce::Image detectIcon();

    /** 60 x 60 record toggle: a light ring with a red centre while off, a red ring with a white
        centre while on. */
    static juce::Image recordOff();
    static juce::Image recordOn();

    /** 56 x 56 folder and waste bin, light grey; the pressed images are brighter. */
    static juce::Image folder (bool pressed);
    static juce::Image wasteBin (bool pressed);

    /** 48 x 54 dial with tick marks: grey, or light for the pressed button. */
    static juce::Image thresholdDial (bool light);

    /** 48 x 48 downward chevron: grey, or light while hovered. */
    static juce::Image chevronDown (bool light);
};

} // namespace Quorel::UI::Style
