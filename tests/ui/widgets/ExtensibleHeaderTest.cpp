#include "ui/widgets/ExtensibleHeader.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Style::Testing::render;

const auto red = juce::Colour (0xffff0000);
const auto orange = juce::Colour (0xffff8000);
const auto green = juce::Colour (0xff00ff00);
const auto blue = juce::Colour (0xff0000ff);
const auto yellow = juce::Colour (0xffffff00);
const auto magenta = juce::Colour (0xffff00ff);

/** Bands of colour, each [from, to) in pixels, over the full height. */
juce::Image bands (int width, int height, std::initializer_list<std::tuple<int, int, juce::Colour>> colours)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    for (const auto& [from, to, colour] : colours)
        image.clear ({from, 0, to - from, height}, colour);
    return image;
}

/** A 2584-wide end image (twice the design width) for left width 1000 and right width 150: the
    left slice red then orange, unused green, the right slice blue. */
juce::Image endsImage()
{
    return bands (2584, 20, {{0, 1000, red}, {1000, 2000, orange}, {2000, 2284, green}, {2284, 2584, blue}});
}

/** Yellow with a magenta margin of 50 pixels each side, which must never show. */
juce::Image middleImage (int width)
{
    return bands (width, 20, {{0, 50, magenta}, {50, width - 50, yellow}, {width - 50, width, magenta}});
}

juce::String colourName (juce::Colour colour)
{
    if (colour.getAlpha() == 0)
        return "none";
    for (auto [name, known] : {std::pair ("red", red), std::pair ("orange", orange), std::pair ("green", green),
                               std::pair ("blue", blue), std::pair ("yellow", yellow), std::pair ("magenta", magenta)})
        if (colour == known)
            return name;
    return colour.toDisplayString (true);
}

TEST (ExtensibleHeaderTest, EndsKeepTheirWidthsAndOnlyTheMiddleStretches)
{
    const struct
    {
        const char* name;
        int width;
        int middleWidth;
        std::vector<std::pair<int, const char*>> samples;
    } rows[] = {
        {"design width", 1292, 400, {{10, "red"}, {600, "orange"}, {990, "orange"}, {1070, "yellow"}, {1280, "blue"}}},
        {"wide", 2000, 400, {{990, "orange"}, {1010, "yellow"}, {1840, "yellow"}, {1860, "blue"}}},
        // Narrower than both ends: no middle; the left end squeezes and the right one lies over it.
        {"between", 1100, 400, {{400, "red"}, {600, "orange"}, {940, "orange"}, {960, "blue"}}},
        {"narrower than the left end", 800, 400, {{200, "red"}, {600, "orange"}, {640, "orange"}, {660, "blue"}}},
        // A middle image of 100 pixels or less is all margin: nothing is stretched.
        {"middle too narrow", 2000, 100, {{1010, "none"}, {1840, "none"}, {1860, "blue"}}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ExtensibleHeader header;
        header.setBackgroundImages (endsImage(), middleImage (row.middleWidth), 1000, 150);
        header.setSize (row.width, 10);
        const auto image = render (header);

        for (const auto& [x, expected] : row.samples)
            EXPECT_EQ (colourName (image.getPixelAt (x, 5)), juce::String (expected)) << "at x = " << x;
    }
}

TEST (ExtensibleHeaderTest, DrawsNothingWithoutImagesAndIgnoresUnknownStyles)
{
    ExtensibleHeader header;
    header.setSize (1292, 81);
    EXPECT_EQ (Style::Testing::maxAlphaIn (render (header), header.getLocalBounds()), 0);

    header.setStyle (0);
    const auto styled = render (header);
    EXPECT_EQ (styled.getPixelAt (646, 40), juce::Colour (0xff353535));

    for (const int style : {-1, 8})
    {
        header.setStyle (style);
        EXPECT_EQ (render (header).getPixelAt (646, 40), styled.getPixelAt (646, 40)) << style;
    }
}

} // namespace
} // namespace Quorel::UI::Components
