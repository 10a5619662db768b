/*
 * Draws the Sketch section's light bulb and requests it through cachedImage under this section's
 * image set and index 0; another image here would need its own index.
 */
#include "ui/create/sketch/SketchArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::sketch;
}

juce::Image SketchArtwork::lightBulb()
{
    return Artwork::cachedImage ({imageSet, 0}, 40, 32,
                                 [] (juce::Graphics& g)
                                 {
                                     // The circle and the two bars share the vertical axis x = 20:
                                     // they span 12 to 28, 15 to 25 and 16 to 24.
                                     g.setColour (Colours::whiteAt (0.45f));
                                     g.drawEllipse (12.0f, 2.0f, 16.0f, 16.0f, 2.0f);
                                     g.fillRoundedRectangle (15.0f, 19.0f, 10.0f, 4.0f, 1.5f);
                                     g.fillRoundedRectangle (16.0f, 25.0f, 8.0f, 3.0f, 1.5f);
                                 });
}

} // namespace Quorel::UI::Style
