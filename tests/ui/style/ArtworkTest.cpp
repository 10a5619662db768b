/*
 * Checks the pictures and vector icons that the interface requests by function: their size, their
 * opacity, a few telltale pixels and the way they share JUCE's image cache. Tables hold each maker
 * as a std::function next to its expected values, and the loops call it and inspect the result.
 * Two tests guard the cache. One looks at the ids computed from a picture's key, the other draws
 * images of several artwork sets in opposite orders and compares the pixels, which exposes a clash
 * of ids wherever it comes from.
 */
#include "ui/style/Artwork.h"

#include "ui/arrange/ArrangeArtwork.h"
#include "ui/browse/BrowseArtwork.h"
#include "ui/create/CreateArtwork.h"
#include "ui/create/explore/ExploreArtwork.h"
#include "ui/create/highlight/HighlightArtwork.h"
#include "ui/create/modulation/ModulationArtwork.h"
#include "ui/create/sketch/SketchArtwork.h"
#include "ui/popups/export/ExportArtwork.h"
#include "ui/shell/ShellArtwork.h"
#include "ui/style/HeaderArtwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace Quorel::UI::Style
{
namespace
{

/** Number of pixels whose alpha is above a half. */
int countOpaquePixels (const juce::Image& image)
{
    // Alpha runs from 0 to 255, so 127 still counts as transparent and 128 as opaque.
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 127 ? 1 : 0;

    return count;
}

TEST (ArtworkTest, EveryImageHasItsDesignSizeAndVisibleContent)
{
    struct Case
    {
        const char* name;
        std::function<juce::Image()> make;
        int width, height;
    };
    const Case cases[] = {
        {"radio selected", Artwork::radioSelected, 24, 24},    {"radio unselected", Artwork::radioUnselected, 24, 24},
        {"sidebar face", Artwork::sidebarButtonFace, 159, 32}, {"warning", Artwork::warningIcon, 76, 61},
        {"close cross", Artwork::closeCross, 21, 22},          {"cut cursor", Artwork::cutCursor, 65, 64},
        {"mute cursor", Artwork::muteCursor, 60, 60},          {"erase cursor", Artwork::eraseCursor, 89, 88},
        {"pencil cursor", Artwork::pencilCursor, 65, 64},      {"glue cursor", Artwork::glueCursor, 65, 64},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The image is held for the whole pass, so its pixel data cannot be freed and its address
        // reused before the pointer comparison at the end.
        auto image = c.make();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (image.hasAlphaChannel());
        // The two bounds rule out an empty picture and a solid rectangle: some pixels must be
        // opaque, but never the full area.
        EXPECT_GT (countOpaquePixels (image), 10);
        EXPECT_LT (countOpaquePixels (image), c.width * c.height);
        // The cache hands out the same pixels again.
        EXPECT_EQ (c.make().getPixelData(), image.getPixelData());
    }
}

TEST (ArtworkTest, ControlImagesHaveTheirDesignSizeAndOpacity)
{
    struct Case
    {
        const char* name;
        std::function<juce::Image()> make;
        int width, height;
        // The strongest alpha expected anywhere in the picture, as a fraction of full. Translucent
        // controls carry their opacity in their pixels, so it is checked here together with the
        // size.
        float opacity;
    };
    const Case cases[] = {
        {"knob body", Artwork::knobBody, 58, 58, 1.0f},
        {"knob pointer", Artwork::knobPointer, 58, 58, 0.9f},
        {"text slider pill", Artwork::textSliderPill, 181, 64, 0.33f},
        {"arrow left", Artwork::arrowLeft, 12, 21, 1.0f},
        {"arrow right", Artwork::arrowRight, 13, 21, 1.0f},
        {"search magnifier", Artwork::searchMagnifier, 48, 49, 0.2f},
        {"clear cross", Artwork::clearCross, 57, 56, 1.0f},
        {"scale combo pill", Artwork::scaleComboPill, 364, 68, 1.0f},
        {"scale magnifier", Artwork::scaleComboMagnifier, 48, 54, 0.45f},
        {"scale magnifier hovered", Artwork::scaleComboMagnifierHovered, 48, 54, 0.9f},
        {"fader thumb", Artwork::faderThumb, 46, 50, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = c.make();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);

        int peak = 0, painted = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const int alpha = image.getPixelAt (x, y).getAlpha();
                peak = juce::jmax (peak, alpha);
                // Any trace of alpha counts as painted, unlike in countOpaquePixels(): a picture
                // with an opacity of 0.2 has no pixel above a half.
                painted += alpha > 0 ? 1 : 0;
            }

        // An opacity of 0.33 asks for 84.15, so a peak from 82 to 87 passes; the tolerance absorbs
        // rounding and antialiasing.
        EXPECT_NEAR (peak, c.opacity * 255.0f, 3.0f);
        EXPECT_GT (painted, 10);
        EXPECT_LT (painted, c.width * c.height) << "the corners stay transparent";
    }

    // The knob pointer is a line from 4 to 23 pixels below the top, in the middle.
    const auto pointer = Artwork::knobPointer();
    // Column 29 is the middle of the 58 pixel image. Row 12 lies on the line and row 30 below its
    // end.
    EXPECT_GT (pointer.getPixelAt (29, 12).getAlpha(), 200);
    EXPECT_EQ (pointer.getPixelAt (29, 30).getAlpha(), 0);
    EXPECT_EQ (Artwork::textSliderPill().getPixelAt (90, 32).getAlpha(), 0) << "the pill is hollow";
}

TEST (ArtworkTest, SelectedRadioIconHasItsDotAndTheUnselectedOneIsEmptyInside)
{
    // Both icons are 24 pixels square, so (12, 12) is the centre, where the dot alone tells the
    // two states apart.
    EXPECT_GT (Artwork::radioSelected().getPixelAt (12, 12).getAlpha(), 200);
    EXPECT_EQ (Artwork::radioUnselected().getPixelAt (12, 12).getAlpha(), 0);
}

TEST (ArtworkTest, VectorIconsKeepTheirViewBoxAndWhiteFill)
{
    struct Case
    {
        const char* name;
        // Unlike the images, a drawable is handed over with ownership, so recolouring it below
        // changes just this copy.
        std::function<std::unique_ptr<juce::Drawable>()> make;
        float width, height;
    };
    const Case cases[] = {
        {"tick", Artwork::menuTick, 12.0f, 9.0f},
        {"sub-menu arrow", Artwork::menuSubMenuArrow, 7.0f, 11.0f},
        {"heart outline", Artwork::heartOutline, 12.0f, 12.0f},
        {"heart filled", Artwork::heartFilled, 12.0f, 12.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto drawable = c.make();
        ASSERT_NE (drawable, nullptr);
        // The view box is kept as the content area of a DrawableComposite, so the root of the icon
        // has to be of that type.
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        EXPECT_EQ (composite->getContentArea(), (juce::Rectangle<float> (0.0f, 0.0f, c.width, c.height)));
        // White is what the widgets replace with their state colour.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::white, juce::Colours::red));
    }
}

TEST (ArtworkTest, FilledHeartCoversItsCentreAndTheOutlineDoesNot)
{
    // Draws a 12 by 12 icon at twice its size, so the pixel (12, 10) read below is the point (6,
    // 5) in the icon's own units, inside the heart and away from its outline.
    auto render = [] (std::unique_ptr<juce::Drawable> drawable)
    {
        juce::Image image (juce::Image::ARGB, 24, 24, true);
        juce::Graphics g (image);
        drawable->drawWithin (g, {0.0f, 0.0f, 24.0f, 24.0f}, juce::RectanglePlacement::fillDestination, 1.0f);
        return image;
    };
    EXPECT_GT (render (Artwork::heartFilled()).getPixelAt (12, 10).getAlpha(), 200);
    EXPECT_EQ (render (Artwork::heartOutline()).getPixelAt (12, 10).getAlpha(), 0);
}

// Ids pack the set, the picture, its state and its size into fields of their own: a key that differs
// in any one part, up to the largest value each part takes, has an id of its own.
TEST (ArtworkTest, CacheIdsDifferInEveryPartOfTheKey)
{
    using Set = Artwork::ImageSet;
    struct Case
    {
        const char* name;
        Artwork::Picture picture;
        int width, height;
    };
    // Apart from the last, each row changes one part of the plain key, either by a small step or
    // to its largest value. The largest values catch a field that spills into its neighbour: width
    // and height need 16 bits each, picture and state 8 each, which leaves 8 bits for the set
    // below the top byte.
    const Case cases[] = {
        {"plain", {Set::style, 0, 0}, 24, 24},
        {"last set", {Set::editorPanel, 0, 0}, 24, 24},
        {"next set", {Set::header, 0, 0}, 24, 24},
        {"next picture", {Set::style, 1, 0}, 24, 24},
        {"last picture", {Set::style, 255, 0}, 24, 24},
        {"next state", {Set::style, 0, 1}, 24, 24},
        {"last state", {Set::style, 0, 255}, 24, 24},
        {"wider", {Set::style, 0, 0}, 25, 24},
        {"taller", {Set::style, 0, 0}, 24, 25},
        {"widest", {Set::style, 0, 0}, 65535, 24},
        {"tallest", {Set::style, 0, 0}, 24, 65535},
        {"everything largest", {Set::editorPanel, 255, 255}, 65535, 65535},
    };

    // Remembers which case first produced an id, so that a failure can name both partners of a
    // clash.
    std::map<juce::int64, const char*> owners;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto id = Artwork::cacheId (c.picture, c.width, c.height);
        EXPECT_EQ (Artwork::cacheId (c.picture, c.width, c.height), id);
        // The cast to unsigned makes the shift fill with zeros, so the comparison sees the top
        // byte alone.
        EXPECT_EQ ((juce::uint64) id >> 56, 0x51u) << "clear of the keys made from addresses";
        // On a clash emplace() leaves the map as it is and returns the earlier entry, which is the
        // name the message prints.
        const auto [owner, added] = owners.emplace (id, c.name);
        EXPECT_TRUE (added) << "shares its id with " << owner->second;
    }
}

/** Whether two images have the same size and the same bytes. */
bool haveSamePixels (const juce::Image& a, const juce::Image& b)
{
    // Size and format must agree before any bytes are compared, since the row length below is
    // taken from the first image and used for both.
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    // Counts the bytes that hold pixels. Rows may be padded in memory, and the padding is neither
    // defined nor part of the picture, so whole line strides are not compared.
    const auto rowBytes = (size_t) (first.width * first.pixelStride);

    for (int y = 0; y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
            return false;

    return true;
}

// The artwork sets share the image cache: an image asked for after another set's must still be its
// own, whichever is drawn first (the Browse headers and the Create page's fields once swapped images).
TEST (ArtworkTest, EachSetKeepsItsOwnImagesInTheSharedCache)
{
    // A list of recipes, not of images: nothing is drawn until drawInOrder() calls them, which is
    // what lets the order be reversed. A position in this list is also the number shown when a
    // comparison fails.
    std::vector<std::function<juce::Image()>> images;
    for (int style = 0; style < HeaderArtwork::numBackgroundStyles; ++style)
    {
        // Loop variables are captured by value, because the recipes run long after the loops have
        // ended.
        images.emplace_back ([style] { return HeaderArtwork::backgroundEnds (style); });
        images.emplace_back ([style] { return HeaderArtwork::backgroundMiddle (style); });
    }
    for (int item = 0; item < CreateArtwork::numMenuItems; ++item)
        for (const bool on : {false, true})
            images.emplace_back ([item, on] { return CreateArtwork::leftMenuItem (item, on); });
    for (int segment = 0; segment < 3; ++segment)
        for (const bool on : {false, true})
            images.emplace_back ([segment, on] { return ShellArtwork::pageSwitchSegment (segment, on); });
    for (const bool state : {false, true})
    {
        images.emplace_back ([state] { return HighlightArtwork::field (state); });
        images.emplace_back ([state] { return ExploreArtwork::powerSymbol (state); });
        images.emplace_back ([state] { return ExploreArtwork::padlock (state); });
        images.emplace_back ([state] { return ExploreArtwork::minus (state); });
        images.emplace_back ([state] { return ExploreArtwork::plus (state); });
        images.emplace_back ([state] { return BrowseArtwork::folder (state); });
        images.emplace_back ([state] { return BrowseArtwork::wasteBin (state); });
        images.emplace_back ([state] { return BrowseArtwork::thresholdDial (state); });
        images.emplace_back ([state] { return BrowseArtwork::chevronDown (state); });
        images.emplace_back ([state] { return CreateArtwork::soundToggle (state); });
        images.emplace_back ([state] { return CreateArtwork::clearCross (state); });
        images.emplace_back ([state] { return CreateArtwork::radioButton (state); });
        images.emplace_back ([state] { return ShellArtwork::presetSave (state); });
        images.emplace_back ([state] { return ShellArtwork::presetPrevious (state); });
        images.emplace_back ([state] { return ShellArtwork::presetNext (state); });
        images.emplace_back ([state] { return ShellArtwork::captureDrag (state); });
        images.emplace_back ([state] { return ShellArtwork::captureSave (state); });
        images.emplace_back ([state] { return ShellArtwork::captureClose (state); });
        images.emplace_back ([state] { return ShellArtwork::headerIcon (ShellArtwork::HeaderIcon::undo, state); });
        images.emplace_back ([state] { return ShellArtwork::headerIcon (ShellArtwork::HeaderIcon::redo, state); });
        images.emplace_back ([state] { return Components::ModulationArtwork::chordPreview (state); });
        for (const bool pointsLeft : {false, true})
            images.emplace_back ([pointsLeft, state]
                                 { return Components::ModulationArtwork::chordStep (pointsLeft, state); });
    }
    // The same glyph and size appear with two insets, so an icon key that left out the inset would
    // be caught as well.
    for (const float inset : {6.0f, 8.0f})
        for (const char* glyph : {"M", "X"})
            for (const bool on : {false, true})
                images.emplace_back (
                    [inset, glyph, on]
                    {
                        const auto icon = ArrangeArtwork::glyphIcon (30, 30, glyph, inset);
                        return on ? icon.onImage : icon.offImage;
                    });
    // The braces form an initializer list, so its entries must share one function type: makers
    // without parameters that return an image. One that takes an argument needs a lambda like
    // those above.
    for (const auto& make :
         {ExploreArtwork::bar, ExportArtwork::audioBackground, ExportArtwork::midiBackground, HeaderArtwork::playIcon,
          HeaderArtwork::stopIcon, HeaderArtwork::linkOff, HeaderArtwork::linkOn, BrowseArtwork::currentScaleIcon,
          BrowseArtwork::detectIcon, BrowseArtwork::recordOff, BrowseArtwork::recordOn,
          CreateArtwork::leftMenuBackground, ShellArtwork::captureIcon, SketchArtwork::lightBulb,
          Artwork::radioSelected, Artwork::radioUnselected, Artwork::arrowLeft, Artwork::arrowRight})
        images.emplace_back (make);

    // Copies, so that the cache can let the images go before the second round draws them again.
    const auto drawInOrder = [&images] (bool reversed)
    {
        // Drops the cached images nobody else holds, so that each round starts by drawing and not
        // by finding what the previous round left.
        juce::ImageCache::releaseUnusedImages();
        std::vector<juce::Image> drawn (images.size());
        for (size_t i = 0; i < images.size(); ++i)
        {
            // With 100 recipes, the first step of the reversed round draws number 99. The result
            // is stored under the recipe's own index, so both rounds line up for the comparison.
            const auto index = reversed ? images.size() - 1 - i : i;
            drawn[index] = images[index]().createCopy();
        }
        return drawn;
    };

    // The order of drawing is the whole test. If A and B shared a cache id, the one drawn first
    // would be returned for both: forwards gives A twice, backwards B twice, and both positions
    // differ.
    const auto forwards = drawInOrder (false);
    const auto backwards = drawInOrder (true);
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_TRUE (haveSamePixels (forwards[i], backwards[i])) << "image " << i;
}

} // namespace
} // namespace Quorel::UI::Style
