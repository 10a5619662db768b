#pragma once

#include "ui/widgets/IconImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The drawn icons of the Arrange page. */
class ArrangeArtwork
{
public:
    ArrangeArtwork() = delete;

    /** A glyph in a rounded box drawn at twice the icon's box: outlined when off, filled in the
        accent colour when on; inset is the margin and the corner size in image pixels. */
    static Components::IconImages glyphIcon (int width, int height, const juce::String& glyph, float inset);
};

} // namespace Quorel::UI::Style
