/*
 * Paints a header background from three slices: a fixed left end, a stretched middle and a fixed
 * right end. Choosing a style looks up its end widths and images and stores them, and paint then
 * works from the stored values alone. Destinations are in component pixels, while sources are in
 * image pixels.
 */
#include "ui/widgets/ExtensibleHeader.h"

#include "ui/style/HeaderArtwork.h"

#include <array>
#include <utility>

namespace Quorel::UI::Components
{
namespace
{
/** Left and right widths in design pixels of the eight background styles. */
constexpr std::array<std::pair<int, int>, Style::HeaderArtwork::numBackgroundStyles> styleWidths {{
    {1000, 150},
    {1000, 150},
    {1000, 150},
    {1189, 30},
    {853, 100},
    {853, 30},
    {853, 30},
    {853, 30},
}};

constexpr int middleMargin = 50;

void drawSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> destination,
                juce::Rectangle<int> source)
{
    if (destination.isEmpty() || source.isEmpty())
        return;

    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
} // namespace

void ExtensibleHeader::setBackgroundImages (juce::Image endsImage, juce::Image middle, int leftWidthInDesignPixels,
                                            int rightWidthInDesignPixels)
{
    leftImage = std::move (endsImage);
    middleImage = std::move (middle);
    leftWidth = leftWidthInDesignPixels;
    rightWidth = rightWidthInDesignPixels;
    repaint();
}

void ExtensibleHeader::setStyle (int style)
{
    if (style < 0 || style >= Style::HeaderArtwork::numBackgroundStyles)
        return;

    // The same number picks the widths and both images, so the rows of styleWidths must keep the
    // order of the artwork's styles.
    const auto [left, right] = styleWidths[(size_t) style];
    setBackgroundImages (Style::HeaderArtwork::backgroundEnds (style), Style::HeaderArtwork::backgroundMiddle (style),
                         left, right);
}

void ExtensibleHeader::paint (juce::Graphics& g)
{
    // Without an end image nothing is painted, not even a valid middle.
    if (!leftImage.isValid())
        return;

    const int width = getWidth(), height = getHeight();
    const int imageWidth = leftImage.getWidth(), imageHeight = leftImage.getHeight();
    // Converts design pixels to image pixels: an end image 2584 wide gives 2.0, so a left width of
    // 853 reads 1706 image pixels.
    const float scale = (float) imageWidth / (float) designWidth;
    const int shownLeft = juce::jmin (width, leftWidth);

    // The middle is needed only if a gap remains. Style 4 at width 1200 leaves 853 to 1100, which
    // is drawn from 851 to 1102.
    if (middleImage.isValid() && shownLeft < width - rightWidth)
    {
        const int middleWidth = middleImage.getWidth();

        // Drawn 2 pixels under each end, so that no seam shows where the slices meet.
        if (middleWidth - middleMargin > middleMargin)
        {
            const int from = juce::jmax (shownLeft - 2, 0);
            const int to = juce::jmin (width - rightWidth + 2, width);
            drawSlice (g, middleImage, {from, 0, to - from, height},
                       {middleMargin, 0, middleWidth - 2 * middleMargin, middleImage.getHeight()});
        }
    }

    // The ends are painted after the middle so that they cover its overlap. In a header narrower
    // than leftWidth the whole left slice is squeezed into the width.
    if (leftWidth > 0 && shownLeft > 0)
        drawSlice (g, leftImage, {0, 0, shownLeft, height},
                   {0, 0, juce::roundToInt ((float) leftWidth * scale), imageHeight});

    if (rightWidth > 0)
    {
        const int sourceWidth = juce::roundToInt ((float) rightWidth * scale);
        // Pinned to the right edge and drawn last, so it covers the left end where both don't fit:
        // style 4 at width 900 overlaps from 800 to 853.
        drawSlice (g, leftImage, {width - rightWidth, 0, rightWidth, height},
                   {imageWidth - sourceWidth, 0, sourceWidth, imageHeight});
    }
}

} // namespace Quorel::UI::Components
