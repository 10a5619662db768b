#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The artwork of the Sketch section, drawn in code at double resolution and kept in the
    framework's image cache. */
class SketchArtwork
{
public:
    SketchArtwork() = delete;

    /** 40 x 32 light bulb of a row's suggestion area, dim white. */
    static juce::Image lightBulb();
};

} // namespace Quorel::UI::Style
