/*
 * Draws the Explore icons with vector calls and hands them out through Artwork::cachedImage. Each
 * request carries a key made of the image set, a number for the drawing and, where there are two
 * looks, the state flag, next to a lambda that paints it. A new drawing needs a number of its own,
 * or it would share a key with an existing one.
 */
#include "ui/create/explore/ExploreArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::explore;

juce::Colour iconColour (bool bright) { return Colours::whiteAt (bright ? 0.9f : 0.45f); }

juce::Image sign (bool withVertical, bool pressed)
{
    // Minus and plus share this painter but use the numbers 3 and 4, so their keys differ.
    return Artwork::cachedImage ({imageSet, withVertical ? 4 : 3, pressed}, 48, 48,
                                 [withVertical, pressed] (juce::Graphics& g)
                                 {
                                     g.setColour (iconColour (pressed).withMultipliedAlpha (0.35f));
                                     g.drawEllipse (3.0f, 3.0f, 42.0f, 42.0f, 2.0f);
                                     g.setColour (iconColour (pressed));
                                     // The strokes cross at the centre of the 48-pixel square: 14
                                     // + 20 / 2 = 24 and 22.5 + 3 / 2 = 24.
                                     g.fillRoundedRectangle (14.0f, 22.5f, 20.0f, 3.0f, 1.5f);
                                     if (withVertical)
                                         g.fillRoundedRectangle (22.5f, 14.0f, 3.0f, 20.0f, 1.5f);
                                 });
}
} // namespace

juce::Image ExploreArtwork::bar()
{
    return Artwork::cachedImage ({imageSet, 0}, 20, 488,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::whiteAt (0.08f));
                                     g.fillRoundedRectangle (8.0f, 0.0f, 4.0f, 488.0f, 2.0f);
                                     g.setColour (Colours::whiteAt (0.3f));
                                     // The notch is centred on the rail: 240 + 8 / 2 = 244, half
                                     // of 488.
                                     g.fillRoundedRectangle (4.0f, 240.0f, 12.0f, 8.0f, 4.0f);
                                 });
}

juce::Image ExploreArtwork::powerSymbol (bool on)
{
    return Artwork::cachedImage (
        {imageSet, 1, on}, 24, 24,
        [on] (juce::Graphics& g)
        {
            const auto colour = on ? Colours::accent : iconColour (false);
            g.setColour (colour);
            juce::Path arc;
            // JUCE measures arc angles clockwise from the top, so running from 0.7 to 2π - 0.7
            // leaves a gap of 1.4 radians there for the upright stroke.
            arc.addCentredArc (12.0f, 13.0f, 8.0f, 8.0f, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
            g.strokePath (arc,
                          juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.fillRoundedRectangle (10.75f, 2.0f, 2.5f, 10.0f, 1.25f);
        });
}

juce::Image ExploreArtwork::padlock (bool closed)
{
    return Artwork::cachedImage ({imageSet, 2, closed}, 100, 100,
                                 [closed] (juce::Graphics& g)
                                 {
                                     g.setColour (closed ? Colours::accent : iconColour (false));
                                     juce::Path shackle;
                                     // Closed, both legs end at 48, two pixels inside the body
                                     // that starts at 46. Open, the shackle rises by 10 and its
                                     // right leg is cut shorter: it ends at 30, the left one at
                                     // 38.
                                     const float lift = closed ? 0.0f : 10.0f;
                                     shackle.startNewSubPath (36.0f, 48.0f - lift);
                                     shackle.lineTo (36.0f, 36.0f - lift);
                                     // The arc continues the current sub-path from the left leg
                                     // over the top to the right, so the shackle is stroked as one
                                     // line.
                                     shackle.addCentredArc (50.0f, 36.0f - lift, 14.0f, 14.0f, 0.0f,
                                                            -juce::MathConstants<float>::halfPi,
                                                            juce::MathConstants<float>::halfPi);
                                     shackle.lineTo (64.0f, closed ? 48.0f : 40.0f - lift);
                                     g.strokePath (shackle, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved,
                                                                                  juce::PathStrokeType::rounded));
                                     g.fillRoundedRectangle (28.0f, 46.0f, 44.0f, 34.0f, 6.0f);
                                 });
}

juce::Image ExploreArtwork::minus (bool pressed) { return sign (false, pressed); }

juce::Image ExploreArtwork::plus (bool pressed) { return sign (true, pressed); }

} // namespace Quorel::UI::Style
