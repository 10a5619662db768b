#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Style
{

/** The raster artwork of the style kit, drawn in code at its design size and kept in the
    framework's image cache, plus the small vector icons compiled in as SVG. */
class Artwork
{
public:
    Artwork() = delete;

    /** 24 x 24 white ring with a filled dot: the selected option of a radio toggle. */
    static juce::Image radioSelected();
    /** 24 x 24 white ring: an unselected option of a radio toggle. */
    static juce::Image radioUnselected();
    /** 159 x 32 dark pill with a thin light outline: the face of sidebar text buttons. */
    static juce::Image sidebarButtonFace();
    /** 76 x 61 yellow warning triangle with an exclamation mark, shown by alert windows. */
    static juce::Image warningIcon();
    /** 21 x 22 white cross of the close button. */
    static juce::Image closeCross();

    /** Cursor glyphs, white on transparency. */
    static juce::Image cutCursor();    // 65 x 64 scissors
    static juce::Image muteCursor();   // 60 x 60 letter M
    static juce::Image eraseCursor();  // 89 x 88 eraser
    static juce::Image pencilCursor(); // 65 x 64 pencil
    static juce::Image glueCursor();   // 65 x 64 glue bottle

    /** Fresh copies of the vector icons (white fill). */
    static std::unique_ptr<juce::Drawable> menuTick();         // 12 x 9
    static std::unique_ptr<juce::Drawable> menuSubMenuArrow(); // 7 x 11
    static std::unique_ptr<juce::Drawable> heartOutline();     // 12 x 12
    static std::unique_ptr<juce::Drawable> heartFilled();      // 12 x 12
};

} // namespace Quorel::UI::Style
