#include "ui/popups/export/ExportArtwork.h"

#include "ui/style/Artwork.h"

#include <cmath>

namespace Quorel::UI::Style
{
namespace
{
constexpr juce::int64 cacheIdBase = 0x51524c4500000000LL;
constexpr int width = 1024, height = 912;

void fadeEdges (juce::Graphics& g)
{
    const juce::Colour clear (0x00383838), solid (0xff383838);
    g.setGradientFill (juce::ColourGradient (solid, 0.0f, 0.0f, clear, 0.0f, 300.0f, false));
    g.fillRect (0, 0, width, 300);
    g.setGradientFill (juce::ColourGradient (clear, 0.0f, (float) height - 300.0f, solid, 0.0f, (float) height, false));
    g.fillRect (0, height - 300, width, 300);
}
} // namespace

juce::Image ExportArtwork::audioBackground()
{
    return Artwork::cachedImage (cacheIdBase + 1, width, height,
                                 [] (juce::Graphics& g)
                                 {
                                     juce::Path wave;
                                     wave.startNewSubPath (0.0f, height / 2.0f);
                                     for (int x = 0; x <= width; x += 4)
                                     {
                                         const float t = (float) x / (float) width;
                                         const float envelope = std::sin (t * juce::MathConstants<float>::pi);
                                         const float y = std::sin (t * 60.0f) * std::sin (t * 7.0f) * 180.0f * envelope;
                                         wave.lineTo ((float) x, height / 2.0f + y);
                                     }
                                     g.setColour (juce::Colour (0xff5eadb2).withAlpha (0.12f));
                                     g.strokePath (wave, juce::PathStrokeType (6.0f));
                                     fadeEdges (g);
                                 });
}

juce::Image ExportArtwork::midiBackground()
{
    return Artwork::cachedImage (cacheIdBase + 2, width, height,
                                 [] (juce::Graphics& g)
                                 {
                                     juce::Random random (7);
                                     g.setColour (juce::Colour (0xff5eadb2).withAlpha (0.1f));
                                     for (int row = 0; row < 24; ++row)
                                         for (int x = random.nextInt (80); x < width; x += 60 + random.nextInt (120))
                                         {
                                             const int length = 30 + random.nextInt (90);
                                             g.fillRoundedRectangle ((float) x, 300.0f + (float) row * 13.0f,
                                                                     (float) length, 10.0f, 3.0f);
                                             x += length;
                                         }
                                     fadeEdges (g);
                                 });
}

} // namespace Quorel::UI::Style
