/*
 * Paints small icons from lines, rectangles and ellipses and hands each one out as a juce::Image.
 * Each function gives Artwork::cachedImage a key, a pixel size and a lambda that paints in that
 * coordinate space. The key holds the image set, a number of the icon's own and, for icons with
 * two looks, the flag the lambda captures. A new icon needs an unused number, and a lambda that
 * depends on more state needs that state in its key, or different pictures would share one cache
 * entry.
 */
#include "ui/browse/BrowseArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::browse;

// The first byte of each value is the alpha, so ff makes these three colours opaque.
const juce::Colour recordRed {0xffe5484d};
const juce::Colour lightGrey {0xffb4b4b4};
const juce::Colour dimGrey {0xff7a7a7a};

// Light gives white at 0.9 opacity, otherwise the opaque dim grey. The two looks of an icon drawn
// through this differ in colour alone, not in shape.
juce::Colour greyOrLight (bool light) { return light ? Colours::whiteAt (0.9f) : dimGrey; }
} // namespace

juce::Image BrowseArtwork::currentScaleIcon()
{
    return Artwork::cachedImage ({imageSet, 0}, 56, 56,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::whiteAt (0.9f));
                                     // The staff lines have their tops at y = 12, 20, 28, 36 and
                                     // 44, 8 pixels apart.
                                     for (int line = 0; line < 5; ++line)
                                         g.fillRect (4.0f, 12.0f + (float) line * 8.0f, 48.0f, 2.0f);
                                     // Each note is a filled head with a stem along its right
                                     // side. The second head lies 8 pixels higher than the first,
                                     // which is one line spacing.
                                     g.fillEllipse (14.0f, 30.0f, 14.0f, 10.0f);
                                     g.fillRect (26.0f, 8.0f, 2.5f, 28.0f);
                                     g.fillEllipse (32.0f, 22.0f, 14.0f, 10.0f);
                                     g.fillRect (44.0f, 4.0f, 2.5f, 24.0f);
                                 });
}

juce::Image BrowseArtwork::detectIcon()
{
    return Artwork::cachedImage ({imageSet, 1}, 56, 56,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::whiteAt (0.9f));
                                     juce::Path wave;
                                     wave.startNewSubPath (4.0f, 18.0f);
                                     // Odd points swing below the middle height of 18 and even
                                     // ones above it or onto it; the remainders vary the size of
                                     // the swing. For example, i = 1 to 4 give y = 21, 12, 27 and
                                     // 6. The lowest point is 27, which keeps the stroke clear of
                                     // the keyboard outline at 32.
                                     for (int i = 1; i <= 12; ++i)
                                         wave.lineTo (4.0f + (float) i * 4.0f, i % 2 == 0
                                                                                   ? 18.0f - (float) (i % 5) * 3.0f
                                                                                   : 18.0f + (float) (i % 4) * 3.0f);
                                     g.strokePath (wave, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved,
                                                                               juce::PathStrokeType::rounded));
                                     g.drawRoundedRectangle (5.0f, 32.0f, 46.0f, 20.0f, 3.0f, 2.0f);
                                     // Five dividers cut the 46 pixel wide outline into six keys
                                     // of about 7.7 pixels each, at x = 12.7, 20.4, 28.1, 35.8 and
                                     // 43.5.
                                     for (int key = 1; key < 6; ++key)
                                         g.fillRect (5.0f + (float) key * 7.7f, 32.0f, 1.5f, 20.0f);
                                 });
}

juce::Image BrowseArtwork::recordOff()
{
    return Artwork::cachedImage ({imageSet, 2}, 60, 60,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (lightGrey);
                                     // The stroke is centred on the ellipse, so a 3 pixel line
                                     // reaches 1.5 pixels outside it; the inset of 4 keeps the
                                     // ring from being cut off at the image's edge.
                                     g.drawEllipse (4.0f, 4.0f, 52.0f, 52.0f, 3.0f);
                                     g.setColour (recordRed);
                                     g.fillEllipse (16.0f, 16.0f, 28.0f, 28.0f);
                                 });
}

// Uses the same ring and disc geometry as recordOff, so swapping the two images changes the
// colours without moving anything.
juce::Image BrowseArtwork::recordOn()
{
    return Artwork::cachedImage ({imageSet, 3}, 60, 60,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (recordRed);
                                     g.drawEllipse (4.0f, 4.0f, 52.0f, 52.0f, 3.0f);
                                     g.setColour (juce::Colours::white);
                                     g.fillEllipse (16.0f, 16.0f, 28.0f, 28.0f);
                                 });
}

juce::Image BrowseArtwork::folder (bool pressed)
{
    return Artwork::cachedImage ({imageSet, 4, pressed}, 56, 56,
                                 [pressed] (juce::Graphics& g)
                                 {
                                     g.setColour (greyOrLight (pressed));
                                     juce::Path outline;
                                     // The path runs clockwise from the top left: the tab ends at
                                     // x = 22, slopes down to the folder's top edge at y = 20, and
                                     // closeSubPath draws the left side from y = 42 back up to 16.
                                     outline.startNewSubPath (8.0f, 16.0f);
                                     outline.lineTo (22.0f, 16.0f);
                                     outline.lineTo (26.0f, 20.0f);
                                     outline.lineTo (48.0f, 20.0f);
                                     outline.lineTo (48.0f, 42.0f);
                                     outline.lineTo (8.0f, 42.0f);
                                     outline.closeSubPath();
                                     g.strokePath (outline, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved));
                                     g.fillRect (8.0f, 24.0f, 40.0f, 2.0f);
                                 });
}

juce::Image BrowseArtwork::wasteBin (bool pressed)
{
    return Artwork::cachedImage ({imageSet, 5, pressed}, 56, 56,
                                 [pressed] (juce::Graphics& g)
                                 {
                                     g.setColour (greyOrLight (pressed));
                                     // The lid covers y = 14 to 17 and the handle sits directly on
                                     // it; the body starts at 19, which leaves a 2 pixel gap that
                                     // sets the lid apart.
                                     g.fillRect (12.0f, 14.0f, 32.0f, 3.0f);
                                     g.fillRect (23.0f, 10.0f, 10.0f, 4.0f);
                                     g.drawRect (16.0f, 19.0f, 24.0f, 28.0f, 3.0f);
                                     // The bars are 2 pixels wide, and the middle one spans 27 to
                                     // 29, centred on the body's axis at x = 28.
                                     for (const float x : {22.5f, 27.0f, 31.5f})
                                         g.fillRect (x, 24.0f, 2.0f, 18.0f);
                                 });
}

juce::Image BrowseArtwork::thresholdDial (bool light)
{
    return Artwork::cachedImage ({imageSet, 6, light}, 48, 54,
                                 [light] (juce::Graphics& g)
                                 {
                                     g.setColour (greyOrLight (light));
                                     // This must stay the middle of the ring drawn below (12 + 24
                                     // / 2, 17 + 24 / 2), since the ticks and the pointer are
                                     // placed from it.
                                     const juce::Point<float> centre (24.0f, 29.0f);
                                     g.drawEllipse (12.0f, 17.0f, 24.0f, 24.0f, 3.0f);
                                     for (int tick = 0; tick < 7; ++tick)
                                     {
                                         // The seven ticks run from -135 to +135 degrees in steps
                                         // of 45, which leaves the gap at the bottom of the dial.
                                         const auto angle =
                                             juce::MathConstants<float>::pi * (-0.75f + 0.25f * (float) tick);
                                         // Angle 0 points up and grows clockwise, as y runs
                                         // downwards: tick 3 has angle 0 and direction (0, -1), so
                                         // its line goes from (24, 13) to (24, 8).
                                         const auto direction =
                                             juce::Point<float> (std::sin (angle), -std::cos (angle));
                                         g.drawLine ({centre + direction * 16.0f, centre + direction * 21.0f}, 2.5f);
                                     }
                                     // The pointer ends at (30, 23), towards the tick at 45
                                     // degrees, and stays inside the ring's radius of 12.
                                     g.drawLine ({centre, centre + juce::Point<float> (6.0f, -6.0f)}, 3.0f);
                                 });
}

juce::Image BrowseArtwork::chevronDown (bool light)
{
    return Artwork::cachedImage ({imageSet, 7, light}, 48, 48,
                                 [light] (juce::Graphics& g)
                                 {
                                     g.setColour (greyOrLight (light));
                                     juce::Path chevron;
                                     chevron.startNewSubPath (15.0f, 20.0f);
                                     chevron.lineTo (24.0f, 29.0f);
                                     chevron.lineTo (33.0f, 20.0f);
                                     // The path is left open so that only the two arms are drawn;
                                     // the mitred joint keeps the lower tip sharp while the outer
                                     // ends are rounded.
                                     g.strokePath (chevron, juce::PathStrokeType (3.5f, juce::PathStrokeType::mitered,
                                                                                  juce::PathStrokeType::rounded));
                                 });
}

} // namespace Quorel::UI::Style
