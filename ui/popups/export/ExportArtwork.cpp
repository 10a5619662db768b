/*
 * Paints the two faint teal backdrops of the export pages from code. Each function asks the
 * artwork cache for its own numbered image of one shared set and hands over a painter for it. The
 * painters capture nothing, so a picture depends only on the constants written here.
 */
#include "ui/popups/export/ExportArtwork.h"

#include "ui/style/Artwork.h"

#include <cmath>

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::exportPopUp;
constexpr int width = 1024, height = 912;

} // namespace

juce::Image ExportArtwork::audioBackground()
{
    return Artwork::cachedImage ({imageSet, 0}, width, height,
                                 [] (juce::Graphics& g)
                                 {
                                     juce::Path wave;
                                     wave.startNewSubPath (0.0f, height / 2.0f);
                                     // Steps of 4 across 1024 end exactly on the right edge,
                                     // because the loop includes x equal to width.
                                     for (int x = 0; x <= width; x += 4)
                                     {
                                         const float t = (float) x / (float) width;
                                         // Runs from 0 at the left through 1 in the middle back to
                                         // 0, so the wave starts and ends on the centre line at
                                         // 456 and strays at most 180 from it.
                                         const float envelope = std::sin (t * juce::MathConstants<float>::pi);
                                         const float y = std::sin (t * 60.0f) * std::sin (t * 7.0f) * 180.0f * envelope;
                                         wave.lineTo ((float) x, height / 2.0f + y);
                                     }
                                     g.setColour (juce::Colour (0xff5eadb2).withAlpha (0.12f));
                                     g.strokePath (wave, juce::PathStrokeType (6.0f));
                                 });
}

juce::Image ExportArtwork::midiBackground()
{
    return Artwork::cachedImage ({imageSet, 1}, width, height,
                                 [] (juce::Graphics& g)
                                 {
                                     // The fixed seed gives the same bars at each painting; an
                                     // added or reordered draw changes the pattern after it.
                                     juce::Random random (7);
                                     for (int row = 0; row < 24; ++row)
                                         for (int x = random.nextInt (80); x < width; x += 60 + random.nextInt (120))
                                         {
                                             const int length = 30 + random.nextInt (90);
                                             // Fainter towards the top and the bottom rows.
                                             const float edge = std::abs ((float) row - 11.5f) / 11.5f;
                                             // Rows 0 and 23 get alpha 0, rows 11 and 12 about
                                             // 0.096.
                                             g.setColour (juce::Colour (0xff5eadb2).withAlpha (0.1f * (1.0f - edge)));
                                             g.fillRoundedRectangle ((float) x, 300.0f + (float) row * 13.0f,
                                                                     (float) length, 10.0f, 3.0f);
                                             // Comes on top of the loop's own step, so
                                             // neighbouring bars stay 60 to 179 apart whatever
                                             // their length.
                                             x += length;
                                         }
                                 });
}

} // namespace Quorel::UI::Style
