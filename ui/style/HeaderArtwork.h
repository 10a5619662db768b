#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The artwork of panel headers, drawn in code and kept in the framework's image cache: the
    background image pairs of the header styles and the icons of the play and link toggles.

    Every background is drawn at twice its design size: a #353535 panel with rounded top corners
    and a dark outline, 2584 pixels wide for the design width 1292 (2582 for the left image of
    style 6). The first image of a pair carries the decoration of the header's fixed ends, the
    second is plain and is stretched over the middle.
*/
class HeaderArtwork
{
public:
    HeaderArtwork() = delete;

    static constexpr int numBackgroundStyles = 8;

    /** The decorated end image of a background style; an invalid image outside 0 to 7.
        Heights: 162, 162, 152, 122, 110, 106, 106 and 148 pixels. */
    static juce::Image backgroundEnds (int style);

    /** The plain middle image of a background style, as high as its end image; styles 5 and 6
        share theirs. An invalid image outside 0 to 7. */
    static juce::Image backgroundMiddle (int style);

    /** 38 x 32 (twice the 19 x 16 box): a white play triangle, shown while no preview runs. */
    static juce::Image playIcon();
    /** 38 x 32: a stop square in the accent colour, shown while the preview runs. */
    static juce::Image stopIcon();

    /** 88 x 88 chain links: dim while off, in the accent colour while on. */
    static juce::Image linkOff();
    static juce::Image linkOn();
};

} // namespace Quorel::UI::Style
