/*
 * Supplies the style's pictures: bitmaps drawn in code, vector drawables parsed from embedded SVG
 * data and a logo put together from paths. A numbered bitmap goes through cachedImage, which makes
 * a key with cacheId, returns the cached image if there is one, and otherwise draws it with
 * drawnImage and stores it. The key covers set, number, state and size but not the drawing code,
 * so two different drawings of one size need different numbers. The drawables and the badge are
 * made anew on each call.
 */
#include "ui/style/Artwork.h"

#include "QuorelData.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

#include <functional>

namespace Quorel::UI::Style
{
namespace
{
const auto white = juce::Colours::white;

// Data that cannot be parsed stops a debug build at the assertion; in a release build the caller
// gets null.
std::unique_ptr<juce::Drawable> parseSvg (const char* data, int size)
{
    auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
    jassert (drawable != nullptr);
    return drawable;
}

/** A fresh ARGB image of width x height with what draw draws. */
juce::Image drawnImage (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The context ends with this block, before the image is handed on, so that drawing it may
        // still hold back reaches the pixels.
        juce::Graphics g (image);
        draw (g);
    }
    return image;
}

// Scales with the shorter side of the area. For a side of 32 the lens is 17.6 across with a line
// of about 2.9, and the handle ends 28.2 from the area's top left corner in both directions.
void drawMagnifier (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    const auto size = juce::jmin (area.getWidth(), area.getHeight());
    const auto lens =
        juce::Rectangle<float> (area.getX() + size * 0.12f, area.getY() + size * 0.12f, size * 0.55f, size * 0.55f);
    // One layer, so that the lens and the handle do not add up where they meet.
    g.beginTransparencyLayer (opacity);
    g.setColour (white);
    g.drawEllipse (lens, size * 0.09f);
    // 0.36 of the diameter along both axes is about 0.51 of it along the diagonal, so the handle
    // begins right on the ring, whose radius is 0.5.
    const auto handleStart = lens.getCentre() + juce::Point<float> (lens.getWidth() * 0.36f, lens.getHeight() * 0.36f);
    g.drawLine ({handleStart, {area.getX() + size * 0.88f, area.getY() + size * 0.88f}}, size * 0.1f);
    g.endTransparencyLayer();
}

// The points stay 2.5 to 3 pixels inside the image, enough for half of the 2.5 pixel stroke and
// its round ends. Width 12 pointing left puts the tip at x = 3 and the open ends at 9; width 13
// pointing right puts them at 10 and 3.
void drawChevron (juce::Graphics& g, float width, float height, bool pointsLeft)
{
    juce::Path chevron;
    const float inner = pointsLeft ? width - 3.0f : 3.0f;
    const float tip = pointsLeft ? 3.0f : width - 3.0f;
    chevron.startNewSubPath (inner, 2.5f);
    chevron.lineTo (tip, height / 2.0f);
    chevron.lineTo (inner, height - 2.5f);
    g.setColour (white);
    g.strokePath (chevron, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// The dot runs from 8 to 16 and the ring from 4.5 to 19.5, so both are centred on 12.
// radioUnselected draws the same ring, so the two can be swapped without a visible shift.
juce::Image Artwork::radioSelected()
{
    return cachedImage ({ImageSet::style, 0}, 24, 24,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            g.drawEllipse (4.5f, 4.5f, 15.0f, 15.0f, 1.5f);
                            g.fillEllipse (8.0f, 8.0f, 8.0f, 8.0f);
                        });
}

juce::Image Artwork::radioUnselected()
{
    return cachedImage ({ImageSet::style, 1}, 24, 24,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            g.drawEllipse (4.5f, 4.5f, 15.0f, 15.0f, 1.5f);
                        });
}

juce::Image Artwork::sidebarButtonFace()
{
    return cachedImage ({ImageSet::style, 2}, 159, 32,
                        [] (juce::Graphics& g)
                        {
                            // The half-pixel inset puts the one-pixel outline on whole pixels, and
                            // 15.5 is half the height of 31, which gives round ends.
                            const juce::Rectangle<float> pill (0.5f, 0.5f, 158.0f, 31.0f);
                            g.setColour (juce::Colour (0xff2a2a2a));
                            g.fillRoundedRectangle (pill, 15.5f);
                            g.setColour (white.withAlpha (0.2f));
                            g.drawRoundedRectangle (pill, 15.5f, 1.0f);
                        });
}

juce::Image Artwork::warningIcon()
{
    return cachedImage ({ImageSet::style, 3}, 76, 61,
                        [] (juce::Graphics& g)
                        {
                            juce::Path triangle;
                            // The mark below is centred under the tip at x = 38: the bar covers 35
                            // to 41 and ends at y = 43, and the dot follows after a gap of 4.
                            triangle.addTriangle (38.0f, 2.0f, 74.0f, 59.0f, 2.0f, 59.0f);
                            g.setColour (juce::Colour (0xffefb465));
                            g.fillPath (juce::Path (triangle).createPathWithRoundedCorners (5.0f));
                            g.setColour (juce::Colour (0xff262626));
                            g.fillRoundedRectangle (35.0f, 19.0f, 6.0f, 24.0f, 3.0f);
                            g.fillEllipse (35.0f, 47.0f, 6.0f, 6.0f);
                        });
}

juce::Image Artwork::closeCross()
{
    return cachedImage ({ImageSet::style, 4}, 21, 22,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            // The strokes cross at (10.5, 11), the exact centre of the 21 x 22
                            // image.
                            g.drawLine (3.0f, 3.5f, 18.0f, 18.5f, 2.5f);
                            g.drawLine (18.0f, 3.5f, 3.0f, 18.5f, 2.5f);
                        });
}

juce::Image Artwork::cutCursor()
{
    return cachedImage ({ImageSet::style, 5}, 65, 64,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            // The blades cross at (32, 24) and the two rings mirror each other
                            // about x = 32, so a change on one side needs its counterpart on the
                            // other.
                            g.drawLine (20.0f, 8.0f, 44.0f, 40.0f, 3.0f);
                            g.drawLine (44.0f, 8.0f, 20.0f, 40.0f, 3.0f);
                            g.drawEllipse (12.0f, 40.0f, 14.0f, 14.0f, 3.0f);
                            g.drawEllipse (38.0f, 40.0f, 14.0f, 14.0f, 3.0f);
                        });
}

juce::Image Artwork::muteCursor()
{
    return cachedImage (
        {ImageSet::style, 6}, 60, 60,
        [] (juce::Graphics& g)
        {
            // The open stroke with square ends and mitred corners forms a capital M.
            juce::Path m;
            m.startNewSubPath (14.0f, 44.0f);
            m.lineTo (14.0f, 16.0f);
            m.lineTo (30.0f, 34.0f);
            m.lineTo (46.0f, 16.0f);
            m.lineTo (46.0f, 44.0f);
            g.setColour (white);
            g.strokePath (m, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
        });
}

juce::Image Artwork::eraseCursor()
{
    return cachedImage ({ImageSet::style, 7}, 89, 88,
                        [] (juce::Graphics& g)
                        {
                            juce::Path body;
                            // The rectangle is built around the origin, so the rotation turns it
                            // about its own centre before it is moved to (34, 32).
                            body.addRoundedRectangle (-12.0f, -7.0f, 24.0f, 14.0f, 2.0f);
                            body.applyTransform (juce::AffineTransform::rotation (-0.7f).translated (34.0f, 32.0f));
                            g.setColour (white);
                            g.strokePath (body, juce::PathStrokeType (2.5f));
                            g.drawLine (22.0f, 42.0f, 50.0f, 42.0f, 2.0f);
                        });
}

juce::Image Artwork::pencilCursor()
{
    return cachedImage ({ImageSet::style, 8}, 65, 64,
                        [] (juce::Graphics& g)
                        {
                            juce::Path pencil;
                            // The outline starts at the point of the pencil, (16, 34), and closing
                            // it draws the last edge back to there.
                            pencil.startNewSubPath (16.0f, 34.0f);
                            pencil.lineTo (19.0f, 25.0f);
                            pencil.lineTo (38.0f, 6.0f);
                            pencil.lineTo (44.0f, 12.0f);
                            pencil.lineTo (25.0f, 31.0f);
                            pencil.closeSubPath();
                            g.setColour (white);
                            g.strokePath (pencil, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved));
                        });
}

juce::Image Artwork::glueCursor()
{
    return cachedImage ({ImageSet::style, 9}, 65, 64,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            // The drop is centred on (16, 35); moving it in the picture means
                            // moving the cursor's hot spot too.
                            g.fillRect (14.0f, 33.0f, 4.0f, 4.0f); // the drop at the hot spot
                            juce::Path bottle;
                            bottle.addRoundedRectangle (22.0f, 14.0f, 14.0f, 20.0f, 3.0f);
                            bottle.addTriangle (25.0f, 14.0f, 33.0f, 14.0f, 29.0f, 6.0f);
                            // The pivot (29, 24) is the centre of the bottle's body, so the tilt
                            // does not shift the body. It is applied once the nozzle is in the
                            // path, so both turn together.
                            bottle.applyTransform (juce::AffineTransform::rotation (0.6f, 29.0f, 24.0f));
                            g.strokePath (bottle, juce::PathStrokeType (2.5f));
                        });
}

juce::Image Artwork::knobBody()
{
    return cachedImage ({ImageSet::style, 10}, 58, 58,
                        [] (juce::Graphics& g)
                        {
                            // The gradient fades from the centre to nothing at radius 29, and the
                            // solid disc of radius 27 then covers it except for the outer two
                            // pixels. What remains is a faint soft rim, about 7 percent opaque
                            // where it leaves the disc.
                            g.setGradientFill (
                                juce::ColourGradient (white, 29.0f, 29.0f, white.withAlpha (0.0f), 29.0f, 0.0f, true));
                            g.fillEllipse (0.0f, 0.0f, 58.0f, 58.0f);
                            g.setColour (white);
                            g.fillEllipse (2.0f, 2.0f, 54.0f, 54.0f);
                        });
}

juce::Image Artwork::knobPointer()
{
    return cachedImage ({ImageSet::style, 11}, 58, 58,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (juce::Colours::black.withAlpha (0.9f));
                            // Centred on x = 29 in an image as large as knobBody's, so turning it
                            // about the image's centre carries it round the body without wobbling.
                            g.fillRoundedRectangle (27.0f, 4.0f, 4.0f, 19.0f, 2.0f);
                        });
}

juce::Image Artwork::textSliderPill()
{
    return cachedImage ({ImageSet::style, 12}, 181, 64,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (juce::Colour (0xffd0d0d0).withAlpha (0.33f));
                            // The two-pixel line needs an inset of one pixel to stay inside the
                            // image; the radius of 31 is half of the remaining height of 62.
                            g.drawRoundedRectangle (1.0f, 1.0f, 179.0f, 62.0f, 31.0f, 2.0f);
                        });
}

// One pixel narrower than arrowRight; the chevron is given the image's own size in both, so these
// numbers have to change together.
juce::Image Artwork::arrowLeft()
{
    return cachedImage ({ImageSet::style, 13}, 12, 21, [] (juce::Graphics& g) { drawChevron (g, 12.0f, 21.0f, true); });
}

juce::Image Artwork::arrowRight()
{
    return cachedImage ({ImageSet::style, 14}, 13, 21,
                        [] (juce::Graphics& g) { drawChevron (g, 13.0f, 21.0f, false); });
}

juce::Image Artwork::searchMagnifier()
{
    return cachedImage ({ImageSet::style, 15}, 48, 49,
                        [] (juce::Graphics& g) {
                            // The square is centred in the 48 x 49 image: 8 pixels are left at the
                            // sides and 8.5 above and below.
                            drawMagnifier (g, {8.0f, 8.5f, 32.0f, 32.0f}, 0.2f);
                        });
}

juce::Image Artwork::clearCross()
{
    return cachedImage ({ImageSet::style, 16}, 57, 56,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            // Both strokes pass through (28.5, 28), the centre of the image, and
                            // leave a wide clear margin around the cross.
                            g.drawLine (20.0f, 19.5f, 37.0f, 36.5f, 3.0f);
                            g.drawLine (37.0f, 19.5f, 20.0f, 36.5f, 3.0f);
                        });
}

juce::Image Artwork::scaleComboPill()
{
    return cachedImage ({ImageSet::style, 17}, 364, 68,
                        [] (juce::Graphics& g)
                        {
                            // The fill and the outline share one shape, so the two-pixel line lies
                            // half over the dark fill and half over its edge.
                            const juce::Rectangle<float> pill (1.0f, 1.0f, 362.0f, 66.0f);
                            g.setColour (juce::Colour (0xff101010));
                            g.fillRoundedRectangle (pill, 33.0f);
                            g.setColour (white.withAlpha (0.15f));
                            g.drawRoundedRectangle (pill, 33.0f, 2.0f);
                        });
}

juce::Image Artwork::scaleComboMagnifier()
{
    return cachedImage ({ImageSet::style, 18}, 48, 54,
                        [] (juce::Graphics& g) {
                            drawMagnifier (g, {6.0f, 9.0f, 36.0f, 36.0f}, 0.45f);
                        });
}

// The same shape and position as scaleComboMagnifier at twice the opacity, so hovering brightens
// the glass without moving it. It has a number of its own because the key does not know the
// opacity.
juce::Image Artwork::scaleComboMagnifierHovered()
{
    return cachedImage ({ImageSet::style, 19}, 48, 54,
                        [] (juce::Graphics& g) {
                            drawMagnifier (g, {6.0f, 9.0f, 36.0f, 36.0f}, 0.9f);
                        });
}

juce::Image Artwork::faderThumb()
{
    return cachedImage ({ImageSet::style, 20}, 46, 50,
                        [] (juce::Graphics& g)
                        {
                            g.setColour (white);
                            // Both discs are centred on (23, 25), the middle of the image, with
                            // radii of 21 and 16, which leaves a white ring of 5 pixels.
                            g.fillEllipse (2.0f, 4.0f, 42.0f, 42.0f);
                            g.setColour (juce::Colour (0xff1c1c1c));
                            g.fillEllipse (7.0f, 9.0f, 32.0f, 32.0f);
                        });
}

// Like the other SVG pictures, this one is parsed on each call and belongs to the caller, who can
// alter it without affecting other users.
std::unique_ptr<juce::Drawable> Artwork::menuTick()
{
    return parseSvg (QuorelData::menu_tick_svg, QuorelData::menu_tick_svgSize);
}

std::unique_ptr<juce::Drawable> Artwork::menuSubMenuArrow()
{
    return parseSvg (QuorelData::menu_submenu_arrow_svg, QuorelData::menu_submenu_arrow_svgSize);
}

std::unique_ptr<juce::Drawable> Artwork::heartOutline()
{
    return parseSvg (QuorelData::heart_outline_svg, QuorelData::heart_outline_svgSize);
}

std::unique_ptr<juce::Drawable> Artwork::heartFilled()
{
    return parseSvg (QuorelData::heart_filled_svg, QuorelData::heart_filled_svgSize);
}

std::unique_ptr<juce::Drawable> Artwork::productLogo()
{
    auto logo = std::make_unique<juce::DrawableComposite>();

    // The mark: three note heads a third apart, as on a stave, with one stem.
    juce::Path mark;
    // A head is tilted about its own centre and then moved, the offsets from the top being 22,
    // 13.5 and 5, so the loop builds from the lowest head upwards.
    for (int head = 0; head < 3; ++head)
    {
        juce::Path note;
        note.addEllipse (0.0f, 0.0f, 9.0f, 6.5f);
        note.applyTransform (
            juce::AffineTransform::rotation (-0.35f, 4.5f, 3.25f).translated (1.0f, 22.0f - 8.5f * (float) head));
        mark.addPath (note);
    }
    // The heads reach to about x = 9.9, so the stem starting at 9.2 overlaps them and no gap
    // shows.
    mark.addRoundedRectangle (9.2f, 2.0f, 1.8f, 24.0f, 0.9f);

    auto markShape = std::make_unique<juce::DrawablePath>();
    markShape->setPath (mark);
    markShape->setFill (Colours::accent);
    // The composite deletes its children, so release hands over the ownership; the same holds for
    // the words below.
    logo->addAndMakeVisible (markShape.release());

    // The name on one line, as outlines, so the drawing does not depend on installed fonts.
    const auto addWord = [&logo] (const juce::String& text, const juce::Font& font, float x, juce::Colour colour)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, x, 23.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        auto shape = std::make_unique<juce::DrawablePath>();
        shape->setPath (outline);
        shape->setFill (colour);
        logo->addAndMakeVisible (shape.release());
        // The right edge over all glyphs, spaces included, tells the caller where the next word
        // can start.
        return glyphs.getBoundingBox (0, -1, true).getRight();
    };

    // The second word is placed 7 units after the measured end of the first, so a change of font
    // or text moves it along.
    const auto end = addWord ("QUOREL", getInterSemiBoldTypeface().withHeight (22.0f), 18.0f, white);
    addWord ("DIZADADA", getInterMediumTypeface().withHeight (22.0f).withExtraKerningFactor (0.06f), end + 7.0f,
             white.withAlpha (0.6f));

    logo->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 219.0f, 30.0f));
    return logo;
}

juce::Image Artwork::trademarkBadge (const juce::String& name)
{
    // Only the About pop-up shows badges, and a name has no picture number of its own.
    return drawnImage (118, 110,
                       [&name] (juce::Graphics& g)
                       {
                           const juce::Rectangle<float> badge (6.0f, 18.0f, 106.0f, 74.0f);
                           g.setColour (white.withAlpha (0.6f));
                           g.drawRoundedRectangle (badge, 10.0f, 2.0f);
                           g.setFont (getInterSemiBoldTypeface().withHeight (30.0f));
                           // A name too wide for the badge is cut off without dots. Holding name
                           // by reference is enough, since drawnImage runs the lambda before it
                           // returns.
                           g.drawText (name, badge, juce::Justification::centred, false);
                       });
}

// Packs the picture and its size into one number, from the top: tag, set, number and state with
// one byte each, then width and height with two bytes each. For warningIcon the number byte is
// 0x03 and the low half is 0x004C003D, that is 76 and 61.
juce::int64 Artwork::cacheId (Picture picture, int width, int height)
{
    const auto field = [] (int value, int limit)
    {
        jassert (value >= 0 && value < limit);
        // limit - 1 works as a bit mask only for powers of two, which 256 and 65536 are.
        return (juce::uint64) value & (juce::uint64) (limit - 1);
    };

    // The top byte keeps the ids clear of the keys the framework makes from the addresses of
    // embedded images; a value out of range stays in its own field.
    constexpr juce::uint64 tag = 0x51;
    const auto id = tag << 56 | field ((int) picture.set, 256) << 48 | field (picture.number, 256) << 40
                    | field (picture.state, 256) << 32 | field (width, 65536) << 16 | field (height, 65536);
    return (juce::int64) id;
}

// The returned image shares its pixels with the cached one, so drawing into it would change the
// picture for all who use it. Once the cache has dropped a picture, the next call simply draws it
// again.
juce::Image Artwork::cachedImage (Picture picture, int width, int height,
                                  const std::function<void (juce::Graphics&)>& draw)
{
    const auto id = cacheId (picture, width, height);
    // An invalid image here means that the cache has no entry for this key.
    auto image = juce::ImageCache::getFromHashCode (id);

    if (image.isValid())
        return image;

    image = drawnImage (width, height, draw);
    juce::ImageCache::addImageToCache (image, id);
    return image;
}

} // namespace Quorel::UI::Style
