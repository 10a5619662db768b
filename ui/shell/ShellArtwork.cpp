/*
 * Draws the shell's icons in code, as vector shapes on images of a fixed pixel size. Each public
 * function passes a key, a size and a drawing lambda to Artwork::cachedImage. The number in the
 * key names the picture and the flag its bright or dim state, so a new icon needs a number of its
 * own within the shell set. The lambdas capture their arguments by value and take their colour
 * from iconColour, apart from the red capture dot and the grey behind a selected page segment.
 */
#include "ui/shell/ShellArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

#include <cmath>

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::shell;

// The one place that sets the contrast between the two states: bright is twice as opaque as dim.
juce::Colour iconColour (bool bright) { return juce::Colours::white.withAlpha (bright ? 0.9f : 0.45f); }

// Works in the coordinates of the 120 by 88 segment image, with the shapes set around its middle
// at (60, 44). Any segment other than 0 and 1 gives the bars, so the caller limits the range
// first.
void drawGlyph (juce::Graphics& g, int segment, juce::Colour colour)
{
    g.setColour (colour);
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path path;

    if (segment == 0)
    {
        // Browse: a magnifier.
        path.addEllipse (44.0f, 28.0f, 26.0f, 26.0f);
        // The lens has its centre at (57, 41) and a radius of 13, so the handle starts on its rim
        // at the lower right.
        path.startNewSubPath (66.0f, 50.0f);
        path.lineTo (78.0f, 62.0f);
    }
    else if (segment == 1)
    {
        // Create: a plus.
        path.startNewSubPath (60.0f, 28.0f);
        path.lineTo (60.0f, 60.0f);
        path.startNewSubPath (44.0f, 44.0f);
        path.lineTo (76.0f, 44.0f);
    }
    else
    {
        // Arrange: three bars of a timeline.
        for (int row = 0; row < 3; ++row)
        {
            // Each bar is 24 long and sits 12 lower and 6 further right than the one before: the
            // last runs from 54 to 78 at y = 56.
            const float y = 32.0f + 12.0f * (float) row;
            path.startNewSubPath (42.0f + 6.0f * (float) row, y);
            path.lineTo (66.0f + 6.0f * (float) row, y);
        }
    }

    g.strokePath (path, stroke);
}

// Both directions share this code but need separate keys, 4 and 5. The two arms meet at the tip at
// half height, y = 11. The tip is at x = 7 with the ends at 14, or at x = 15 with the ends at 8.
juce::Image chevronIcon (bool pointsLeft, bool hovered)
{
    return Artwork::cachedImage ({imageSet, pointsLeft ? 4 : 5, hovered}, 22, 22,
                                 [pointsLeft, hovered] (juce::Graphics& g)
                                 {
                                     juce::Path path;
                                     const float tip = pointsLeft ? 7.0f : 15.0f, back = pointsLeft ? 14.0f : 8.0f;
                                     path.startNewSubPath (back, 4.0f);
                                     path.lineTo (tip, 11.0f);
                                     path.lineTo (back, 18.0f);
                                     g.setColour (iconColour (hovered));
                                     g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved,
                                                                               juce::PathStrokeType::rounded));
                                 });
}
} // namespace

juce::Image ShellArtwork::pageSwitchSegment (int segment, bool selected)
{
    // Limited before the key is built, not just before drawing: an unlimited 3 would ask for the
    // key of the save icon. A segment of 5 becomes 2 and shares its image.
    segment = juce::jlimit (0, 2, segment);
    return Artwork::cachedImage ({imageSet, segment, selected}, 120, 88,
                                 [segment, selected] (juce::Graphics& g)
                                 {
                                     if (selected)
                                     {
                                         g.setColour (juce::Colour (0xff4a4a4a));
                                         // The radius is half the height of 60, which gives fully
                                         // round ends. It is filled before the glyph so that the
                                         // glyph lies on top.
                                         g.fillRoundedRectangle (14.0f, 14.0f, 92.0f, 60.0f, 30.0f);
                                     }

                                     drawGlyph (g, segment, iconColour (selected));
                                 });
}

juce::Image ShellArtwork::presetSave (bool hovered)
{
    return Artwork::cachedImage ({imageSet, 3, hovered}, 22, 22,
                                 [hovered] (juce::Graphics& g)
                                 {
                                     // A floppy disk: the body, the shutter and the label.
                                     g.setColour (iconColour (hovered));
                                     // The outline runs from 3 to 19 in both directions. The
                                     // shutter starts on its top edge and the label bar lies in
                                     // the lower half, both centred on x = 11.
                                     g.drawRoundedRectangle (3.0f, 3.0f, 16.0f, 16.0f, 2.0f, 2.0f);
                                     g.fillRect (7.0f, 3.0f, 8.0f, 5.0f);
                                     g.fillRect (6.0f, 12.0f, 10.0f, 2.0f);
                                 });
}

juce::Image ShellArtwork::presetPrevious (bool hovered) { return chevronIcon (true, hovered); }

juce::Image ShellArtwork::presetNext (bool hovered) { return chevronIcon (false, hovered); }

juce::Image ShellArtwork::captureIcon()
{
    // This icon has one look, so the key carries no state. The dot is 20 wide with a margin of 6
    // on each side of the 32 pixel image.
    return Artwork::cachedImage ({imageSet, 6}, 32, 32,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::recordRed);
                                     g.fillEllipse (6.0f, 6.0f, 20.0f, 20.0f);
                                 });
}

juce::Image ShellArtwork::captureDrag (bool on)
{
    return Artwork::cachedImage ({imageSet, 7, on}, 56, 56,
                                 [on] (juce::Graphics& g)
                                 {
                                     // A grip of six dots: something to pick up.
                                     g.setColour (iconColour (on));
                                     // Columns start at 19 and 31, rows at 12, 25 and 38. With
                                     // dots 6 wide the grip covers 19 to 37 across and 12 to 44
                                     // down, centred in the 56 pixel image.
                                     for (int column = 0; column < 2; ++column)
                                         for (int row = 0; row < 3; ++row)
                                             g.fillEllipse (19.0f + 12.0f * (float) column, 12.0f + 13.0f * (float) row,
                                                            6.0f, 6.0f);
                                 });
}

juce::Image ShellArtwork::captureSave (bool on)
{
    return Artwork::cachedImage ({imageSet, 8, on}, 56, 56,
                                 [on] (juce::Graphics& g)
                                 {
                                     // An arrow down into a tray.
                                     g.setColour (iconColour (on));
                                     juce::Path path;
                                     // The shaft, the arrow head and the tray are separate
                                     // subpaths, so one stroke draws them with equal width and no
                                     // lines between them. The shaft ends just above the tip at
                                     // (28, 35), where the round strokes merge.
                                     path.startNewSubPath (28.0f, 10.0f);
                                     path.lineTo (28.0f, 34.0f);
                                     path.startNewSubPath (18.0f, 25.0f);
                                     path.lineTo (28.0f, 35.0f);
                                     path.lineTo (38.0f, 25.0f);
                                     path.startNewSubPath (12.0f, 36.0f);
                                     path.lineTo (12.0f, 44.0f);
                                     path.lineTo (44.0f, 44.0f);
                                     path.lineTo (44.0f, 36.0f);
                                     g.strokePath (path, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved,
                                                                               juce::PathStrokeType::rounded));
                                 });
}

juce::Image ShellArtwork::captureClose (bool on)
{
    return Artwork::cachedImage ({imageSet, 9, on}, 56, 56,
                                 [on] (juce::Graphics& g)
                                 {
                                     g.setColour (iconColour (on));
                                     juce::Path path;
                                     // Two diagonals of a square from 18 to 38, crossing at the
                                     // image's centre, (28, 28).
                                     path.startNewSubPath (18.0f, 18.0f);
                                     path.lineTo (38.0f, 38.0f);
                                     path.startNewSubPath (38.0f, 18.0f);
                                     path.lineTo (18.0f, 38.0f);
                                     g.strokePath (path, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved,
                                                                               juce::PathStrokeType::rounded));
                                 });
}

// The keys start at 10 because 0 to 9 belong to the pictures above. The enumerator's value is
// added to that, so values must be unique and not negative. Each case finishes its own drawing and
// returns; an enumerator without a case would leave an empty image.
juce::Image ShellArtwork::headerIcon (HeaderIcon icon, bool on)
{
    return Artwork::cachedImage (
        {imageSet, 10 + (int) icon, on}, 64, 64,
        [icon, on] (juce::Graphics& g)
        {
            const auto colour = iconColour (on);
            g.setColour (colour);
            const juce::PathStrokeType stroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            juce::Path path;

            switch (icon)
            {
                case HeaderIcon::rewind:
                    g.fillRect (10.0f, 12.0f, 7.0f, 40.0f);
                    // The tip points left and stops at x = 20, which leaves a gap of 3 to the bar
                    // ending at 17.
                    path.addTriangle (54.0f, 12.0f, 54.0f, 52.0f, 20.0f, 32.0f);
                    g.fillPath (path);
                    return;
                case HeaderIcon::midiConnector:
                    g.drawEllipse (6.0f, 6.0f, 52.0f, 52.0f, 5.0f);
                    // Angles are in radians, and y grows downwards, so negative ones lie in the
                    // upper half. The pins sit on a circle of radius 17 around (32, 34): -1.57
                    // puts one at the top, centred at about (32, 17), and -2.4 and -0.74 put the
                    // outer two at about x = 19.5 and 44.5. The 4 subtracted turns a centre into
                    // the corner of an 8 wide dot.
                    for (const auto angle : {-2.4f, -1.9f, -1.57f, -1.24f, -0.74f})
                        g.fillEllipse (32.0f + 17.0f * std::cos (angle) - 4.0f, 34.0f + 17.0f * std::sin (angle) - 4.0f,
                                       8.0f, 8.0f);
                    g.fillRoundedRectangle (27.0f, 44.0f, 10.0f, 8.0f, 2.0f);
                    return;
                case HeaderIcon::loop:
                    // JUCE measures arc angles clockwise from the top, so starting at 0.4 and
                    // stopping 0.4 short of a full turn leaves a gap there for the arrow head.
                    path.addCentredArc (32.0f, 32.0f, 22.0f, 18.0f, 0.0f, 0.4f,
                                        juce::MathConstants<float>::twoPi - 0.4f, true);
                    g.strokePath (path, stroke);
                    // Without this the fill below would also cover the inside of the arc.
                    path.clear();
                    path.addTriangle (26.0f, 4.0f, 40.0f, 14.0f, 26.0f, 24.0f);
                    g.fillPath (path);
                    return;
                case HeaderIcon::metronome:
                    // The case is outlined rather than filled, so the slanting pendulum drawn
                    // afterwards stays visible.
                    path.addTriangle (32.0f, 4.0f, 54.0f, 60.0f, 10.0f, 60.0f);
                    g.strokePath (path, stroke);
                    g.drawLine (32.0f, 46.0f, 48.0f, 14.0f, 5.0f);
                    return;
                case HeaderIcon::panic:
                    g.drawEllipse (5.0f, 5.0f, 54.0f, 54.0f, 5.0f);
                    // The stroke of the exclamation mark and its dot are both centred on x = 32,
                    // the middle of the ring.
                    g.fillRoundedRectangle (28.5f, 15.0f, 7.0f, 24.0f, 3.5f);
                    g.fillEllipse (28.0f, 43.0f, 8.0f, 8.0f);
                    return;
                case HeaderIcon::exportFile:
                    // An open tray, then the shaft and head of an arrow that share the tip at (32,
                    // 8), as one path with one stroke.
                    path.startNewSubPath (12.0f, 36.0f);
                    path.lineTo (12.0f, 56.0f);
                    path.lineTo (52.0f, 56.0f);
                    path.lineTo (52.0f, 36.0f);
                    path.startNewSubPath (32.0f, 42.0f);
                    path.lineTo (32.0f, 8.0f);
                    path.startNewSubPath (20.0f, 20.0f);
                    path.lineTo (32.0f, 8.0f);
                    path.lineTo (44.0f, 20.0f);
                    g.strokePath (path, stroke);
                    return;
                case HeaderIcon::undo:
                case HeaderIcon::redo:
                {
                    // The arc runs clockwise from the lower left over the top to the right side,
                    // and the arrow head is set on its left part with the tip at (14, 26).
                    path.addCentredArc (32.0f, 36.0f, 20.0f, 20.0f, 0.0f, -2.2f, 1.6f, true);
                    path.startNewSubPath (6.0f, 18.0f);
                    path.lineTo (14.0f, 26.0f);
                    path.lineTo (23.0f, 16.0f);
                    // Redo is the undo path mirrored about x = 32, which moves the tip from 14 to
                    // 50. It has to happen before the stroke, as the path is what gets mirrored.
                    if (icon == HeaderIcon::redo)
                        path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 32.0f, 32.0f));
                    g.strokePath (path, stroke);
                    return;
                }
                case HeaderIcon::menuBars:
                    // The bars start at y = 12, 30 and 48; a radius of half their height rounds
                    // the ends.
                    for (int bar = 0; bar < 3; ++bar)
                        g.fillRoundedRectangle (6.0f, 12.0f + 18.0f * (float) bar, 52.0f, 6.0f, 3.0f);
                    return;
                case HeaderIcon::unsolo:
                    g.drawEllipse (5.0f, 5.0f, 54.0f, 54.0f, 5.0f);
                    g.setFont (getInterSemiBoldTypeface().withHeight (34.0f));
                    // The text box is the whole image, so the letter is centred in the ring, whose
                    // middle is also (32, 32).
                    g.drawText ("S", juce::Rectangle<float> (0.0f, 0.0f, 64.0f, 64.0f), juce::Justification::centred,
                                false);
                    return;
            }
        });
}

} // namespace Quorel::UI::Style
