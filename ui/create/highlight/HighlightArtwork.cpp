/*
 * Draws the combos' field picture through the image cache, with the narrow flag in the key so that
 * the two widths are kept apart.
 */
#include "ui/create/highlight/HighlightArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::highlight;
}

juce::Image HighlightArtwork::field (bool narrow)
{
    const int width = narrow ? 318 : 364;
    return Artwork::cachedImage ({imageSet, 0, narrow}, width, 62,
                                 [width] (juce::Graphics& g)
                                 {
                                     // Inset by 1 because the 2-wide rim is centred on this edge:
                                     // it covers 0 to 2 and is not cut off.
                                     const juce::Rectangle<float> pill (1.0f, 1.0f, (float) width - 2.0f, 60.0f);
                                     g.setColour (Colours::argb ("#FF141414"));
                                     g.fillRoundedRectangle (pill, 14.0f);
                                     g.setColour (Colours::whiteAt (0.12f));
                                     g.drawRoundedRectangle (pill, 14.0f, 2.0f);
                                 });
}

} // namespace Quorel::UI::Style
