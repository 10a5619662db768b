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

    /** 56 x 56 five-line staff with a treble note head: the current-scale header's icon. */
    static juce::Image currentScaleIcon();
};

} // namespace Quorel::UI::Style
