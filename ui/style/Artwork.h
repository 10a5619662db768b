#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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

    /** 58 x 58 knob body: a white disc with a soft edge, filling the image. */
    static juce::Image knobBody();
    /** 58 x 58 knob pointer: a 4-pixel black line at 90 % from 4 to 23 pixels below the top. */
    static juce::Image knobPointer();
    /** 181 x 64 outlined pill behind a text slider, light grey at a third, hollow. */
    static juce::Image textSliderPill();
    /** White chevrons of the arrow combo: left 12 x 21, right 13 x 21. */
    static juce::Image arrowLeft();
    static juce::Image arrowRight();
    /** 48 x 49 magnifier of the search field, white at 20 %. */
    static juce::Image searchMagnifier();
    /** 57 x 56 white cross of the search field's clear button. */
    static juce::Image clearCross();
    /** 364 x 68 nearly black pill with a thin light rim behind the current-scale name. */
    static juce::Image scaleComboPill();
    /** 48 x 54 magnifiers of the current-scale field: dim, and brighter for the hover. */
    static juce::Image scaleComboMagnifier();
    static juce::Image scaleComboMagnifierHovered();
    /** 46 x 50 fader thumb: a white ring around a near-black disc. */
    static juce::Image faderThumb();

    /** The product logo, 219 x 30 at its design size: three teal note heads stacked as a chord, then
        the name on one line. */
    static std::unique_ptr<juce::Drawable> productLogo();
    /** 118 x 110 plain badge: the name in a rounded white outline, for the trademark notices; drawn
        afresh by each call, outside the cache. */
    static juce::Image trademarkBadge (const juce::String& name);

    /** Fresh copies of the vector icons (white fill). */
    static std::unique_ptr<juce::Drawable> menuTick();         // 12 x 9
    static std::unique_ptr<juce::Drawable> menuSubMenuArrow(); // 7 x 11
    static std::unique_ptr<juce::Drawable> heartOutline();     // 12 x 12
    static std::unique_ptr<juce::Drawable> heartFilled();      // 12 x 12

    /** The sets of pictures that share the framework's image cache: one for each file that draws
        them, which numbers its own pictures from 0. */
    enum class ImageSet
    {
        style,
        header,
        shell,
        browse,
        create,
        sketch,
        modulation,
        highlight,
        explore,
        exportPopUp,
        arrangePage,
        pluginSlot,
        mixerStrip,
        trackHeader,
        sidebarCombo,
        clipBlock,
        trackLane,
        arrangeGlyph,
        editorPanel
    };

    /** One picture of a set in one of its states (off or on, normal or hovered...), each below 256. */
    struct Picture
    {
        ImageSet set;
        int number;
        int state = 0;
    };

    /** The id of the picture drawn at width x height (each below 65536) in the image cache: no two
        pictures, states or sizes share one, and none is the hash code of an embedded file. */
    static juce::int64 cacheId (Picture picture, int width, int height);

    /** The picture drawn at width x height, kept in the image cache; draw draws it first when the
        cache has let it go. */
    static juce::Image cachedImage (Picture picture, int width, int height,
                                    const std::function<void (juce::Graphics&)>& draw);
};

} // namespace Quorel::UI::Style
