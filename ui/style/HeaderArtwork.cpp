/*
 * Draws the header backgrounds and toggle icons on demand, through the shared image cache. A
 * background style is an index into one table of sizes and separators; the end image uses the
 * whole row, the middle image only its height and shading. The drawing code runs only when the
 * cache lacks the picture, so whatever changes a picture's look must also be part of its id.
 * Within this set, picture numbers 0 to 4 are taken by ends, middle, play, stop and link.
 */
#include "ui/style/HeaderArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

#include <array>
#include <functional>
#include <vector>

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::header;

// Image pixels per design pixel. It applies to the separator positions only; the other measures
// here are already in image pixels.
constexpr float scale = 2.0f;
constexpr float cornerSize = 16.0f;
constexpr float outlineThickness = 2.0f;

const auto panelColour = Colours::argb ("#FF353535");
const auto outlineColour = Colours::argb ("#FF1A1A1A");
const auto separatorColour = Colours::argb ("#FF262626");

/** One background style's image sizes and the separators of its end image, in design pixels from
    the left edge (from the right edge when negative). */
struct BackgroundLook
{
    int endsWidth;
    int height;
    std::vector<int> separators;
    bool shaded = false;
};

// The row index is the style number, so the order of the rows must stay as it is.
const std::array<BackgroundLook, HeaderArtwork::numBackgroundStyles> looks {{
    {2584, 162, {-146, -66}},
    {2584, 162, {180, -146, -66}},
    {2584, 152, {370}},
    {2584, 122, {}, true},
    {2584, 110, {300, 560}},
    {2584, 106, {240}},
    {2582, 106, {240, 480}},
    {2584, 148, {200}},
}};

bool isStyle (int style) { return style >= 0 && style < HeaderArtwork::numBackgroundStyles; }

void drawPanel (juce::Graphics& g, int width, int height, bool shaded)
{
    // The stroke is centred on the path, so the panel is inset by half its thickness, 1 pixel, to
    // keep the whole outline inside the image.
    const auto area = juce::Rectangle<float> ((float) width, (float) height).reduced (outlineThickness / 2.0f);
    juce::Path panel;
    // The four flags choose the rounded corners: both top ones are, both bottom ones stay square.
    panel.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                               true, true, false, false);

    if (shaded)
        g.setGradientFill (
            {panelColour.brighter (0.08f), 0.0f, 0.0f, panelColour.darker (0.1f), 0.0f, (float) height, false});
    else
        g.setColour (panelColour);

    g.fillPath (panel);
    g.setColour (outlineColour);
    g.strokePath (panel, juce::PathStrokeType (outlineThickness));
}

void drawSeparators (juce::Graphics& g, int width, int height, const std::vector<int>& separators)
{
    g.setColour (separatorColour);

    for (const int designX : separators)
    {
        // In the 2584-pixel image of style 1, 180 lands at 360, -146 at 2584 - 292 = 2292 and -66
        // at 2452.
        const float x = designX >= 0 ? (float) designX * scale : (float) width + (float) designX * scale;
        // The bar is 2 pixels wide, centred on x, and covers the middle half of the height: from
        // 40.5 down to 121.5 in a 162-pixel image.
        g.fillRect (x - 1.0f, (float) height * 0.25f, 2.0f, (float) height * 0.5f);
    }
}

juce::Path linkPath()
{
    // Two interlocking rounded links across the diagonal of an 88 x 88 square.
    juce::Path links;
    // Both links are laid out around the origin, spanning -30 to 6 and -6 to 30, so they overlap
    // by 12 pixels. The rotation then turns them about their common centre before the shift to
    // (44, 44), the middle of the image. A radius of 11, half the height, makes the ends fully
    // round.
    links.addRoundedRectangle (-30.0f, -11.0f, 36.0f, 22.0f, 11.0f);
    links.addRoundedRectangle (-6.0f, -11.0f, 36.0f, 22.0f, 11.0f);
    links.applyTransform (
        juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f).translated (44.0f, 44.0f));
    return links;
}

juce::Image linkImage (bool on, juce::Colour colour)
{
    // The toggle state is part of the id but the colour is not, so each state must always be drawn
    // in the same colour.
    return Artwork::cachedImage ({imageSet, 4, on}, 88, 88,
                                 [colour] (juce::Graphics& g)
                                 {
                                     g.setColour (colour);
                                     g.strokePath (linkPath(), juce::PathStrokeType (5.0f));
                                 });
}
} // namespace

juce::Image HeaderArtwork::backgroundEnds (int style)
{
    // The style indexes the table below, so a number outside it must be turned away first.
    if (!isStyle (style))
        return {};

    const auto& look = looks[(size_t) style];
    return Artwork::cachedImage ({imageSet, 0, style}, look.endsWidth, look.height,
                                 [&look] (juce::Graphics& g)
                                 {
                                     drawPanel (g, look.endsWidth, look.height, look.shaded);
                                     drawSeparators (g, look.endsWidth, look.height, look.separators);
                                 });
}

juce::Image HeaderArtwork::backgroundMiddle (int style)
{
    if (!isStyle (style))
        return {};

    // The editor-mode panel stretches the mixer-mode panel's middle.
    const int owner = style == 6 ? 5 : style;
    // The owner picks both the table row and the cache id, so styles 5 and 6 end up with one
    // cached picture instead of two equal ones.
    const auto& look = looks[(size_t) owner];
    const int width = 2584;
    return Artwork::cachedImage ({imageSet, 1, owner}, width, look.height,
                                 [&look, width] (juce::Graphics& g)
                                 { drawPanel (g, width, look.height, look.shaded); });
}

juce::Image HeaderArtwork::playIcon()
{
    return Artwork::cachedImage ({imageSet, 2}, 38, 32,
                                 [] (juce::Graphics& g)
                                 {
                                     juce::Path triangle;
                                     // The tip lies at y = 16, half the image height, with the
                                     // left edge running evenly from 5 to 27 around it.
                                     triangle.addTriangle (12.0f, 5.0f, 31.0f, 16.0f, 12.0f, 27.0f);
                                     g.setColour (Colours::textPrimary);
                                     g.fillPath (triangle.createPathWithRoundedCorners (3.0f));
                                 });
}

juce::Image HeaderArtwork::stopIcon()
{
    return Artwork::cachedImage ({imageSet, 3}, 38, 32,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::accent);
                                     // Centred in the image: 10 + 18 / 2 = 19 and 6 + 20 / 2 = 16.
                                     g.fillRoundedRectangle (10.0f, 6.0f, 18.0f, 20.0f, 3.0f);
                                 });
}

juce::Image HeaderArtwork::linkOff() { return linkImage (false, Colours::textSecondary); }

juce::Image HeaderArtwork::linkOn() { return linkImage (true, Colours::accent); }

} // namespace Quorel::UI::Style
