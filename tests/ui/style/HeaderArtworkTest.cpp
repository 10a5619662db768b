/*
 * Checks the two header background images of each style: their sizes, the shape of their corners,
 * the image that styles 5 and 6 share, and the invalid result for a style out of range.
 */
#include "ui/style/HeaderArtwork.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Style
{
namespace
{

TEST (HeaderArtworkTest, BackgroundPairsHaveTheirSizesAndAreRoundedPanels)
{
    const struct
    {
        int style;
        // Just the ends image has a width of its own, 2582 for style 6; the middle image is 2584
        // wide in every row.
        int endsWidth, height;
    } rows[] = {{0, 2584, 162}, {1, 2584, 162}, {2, 2584, 152}, {3, 2584, 122},
                {4, 2584, 110}, {5, 2584, 106}, {6, 2582, 106}, {7, 2584, 148}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.style);
        const auto ends = HeaderArtwork::backgroundEnds (row.style);
        const auto middle = HeaderArtwork::backgroundMiddle (row.style);
        EXPECT_EQ (ends.getBounds(), juce::Rectangle<int> (row.endsWidth, row.height));
        EXPECT_EQ (middle.getBounds(), juce::Rectangle<int> (2584, row.height));

        // Rounded top corners, square bottom ones, a panel in between.
        for (const auto& image : {ends, middle})
        {
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (0, row.height - 1).getAlpha(), 255);
            // Column 1292 is half of 2584, so this samples the centre of the panel.
            EXPECT_EQ (image.getPixelAt (1292, row.height / 2).getAlpha(), 255);
        }
    }

    // Images compare equal when they share the same pixel data, so this demands one shared image,
    // not two that look alike.
    EXPECT_EQ (HeaderArtwork::backgroundMiddle (6), HeaderArtwork::backgroundMiddle (5));
    EXPECT_NE (HeaderArtwork::backgroundEnds (6), HeaderArtwork::backgroundEnds (5));

    // The nearest values on either side of the valid styles 0 to 7.
    for (const int style : {-1, 8})
    {
        EXPECT_FALSE (HeaderArtwork::backgroundEnds (style).isValid());
        EXPECT_FALSE (HeaderArtwork::backgroundMiddle (style).isValid());
    }
}

} // namespace
} // namespace Quorel::UI::Style
