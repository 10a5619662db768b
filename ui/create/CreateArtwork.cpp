/*
 * Draws the Create page's pictures with vector code and hands each one out through
 * Artwork::cachedImage. Each public function pairs a key (image set, index and, except for the
 * backdrop, a state flag) with a size and a lambda that paints at that size. Index 0 is the
 * backdrop, 1 to 3 are the sound, clear and radio pictures and 4 to 8 the menu items, so a new
 * picture needs an index of its own. Menu items go through drawMenuItem, which combines an icon
 * path with its label.
 */
#include "ui/create/CreateArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{
namespace
{
constexpr auto imageSet = Artwork::ImageSet::create;

const juce::PathStrokeType iconStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

// Builds the bare outline around centre. drawMenuItem strokes items 0 to 3 and fills item 4, so a
// path has to suit the way its item is painted.
juce::Path menuIcon (int item, juce::Point<float> centre)
{
    juce::Path path;
    const float x = centre.x, y = centre.y;

    switch (item)
    {
        case 0: // a ring with a dot on it
            path.addEllipse (x - 26.0f, y - 26.0f, 52.0f, 52.0f);
            path.addEllipse (x - 12.0f, y - 12.0f, 24.0f, 24.0f);
            break;
        case 1: // a bent arrow
            path.startNewSubPath (x - 24.0f, y + 22.0f);
            path.lineTo (x - 24.0f, y - 4.0f);
            path.quadraticTo (x - 24.0f, y - 16.0f, x - 12.0f, y - 16.0f);
            path.lineTo (x + 22.0f, y - 16.0f);
            path.startNewSubPath (x + 10.0f, y - 28.0f);
            path.lineTo (x + 22.0f, y - 16.0f);
            path.lineTo (x + 10.0f, y - 4.0f);
            break;
        case 2: // a light bulb
            // JUCE measures arc angles clockwise from the top, so -140 to 140 degrees leaves an 80
            // degree gap at the bottom, above the two lines of the base.
            path.addCentredArc (x, y - 6.0f, 16.0f, 16.0f, 0.0f, juce::degreesToRadians (-140.0f),
                                juce::degreesToRadians (140.0f), true);
            path.startNewSubPath (x - 8.0f, y + 16.0f);
            path.lineTo (x + 8.0f, y + 16.0f);
            path.startNewSubPath (x - 6.0f, y + 23.0f);
            path.lineTo (x + 6.0f, y + 23.0f);
            break;
        case 3: // a V with a superscript 9
            path.startNewSubPath (x - 22.0f, y - 20.0f);
            path.lineTo (x - 6.0f, y + 22.0f);
            path.lineTo (x + 10.0f, y - 20.0f);
            path.addEllipse (x + 14.0f, y - 28.0f, 12.0f, 12.0f);
            path.startNewSubPath (x + 26.0f, y - 22.0f);
            path.lineTo (x + 24.0f, y - 6.0f);
            break;
        default: // a grid
            // Cells of 14 at a step of 18 leave gaps of 4, and three of them span 50 units, 25 to
            // each side of the centre.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    path.addRoundedRectangle (x - 25.0f + 18.0f * (float) column, y - 25.0f + 18.0f * (float) row,
                                              14.0f, 14.0f, 3.0f);
            break;
    }
    return path;
}

const char* menuLabel (int item)
{
    static constexpr const char* labels[] = {"Circle Of Fifths", "Modulation", "Explore", "Colors", "Sketch"};
    return labels[juce::jlimit (0, CreateArtwork::numMenuItems - 1, item)];
}

void drawMenuItem (juce::Graphics& g, int item, bool on, int width, int height)
{
    // The Explore picture is 136 high instead of 204, so its icon and label sit higher: the label
    // ends at 124, the others at 166.
    const bool compact = item == 2;
    const juce::Point<float> iconCentre ((float) width / 2.0f, compact ? 46.0f : 82.0f);
    const auto labelArea = juce::Rectangle<float> (0.0f, compact ? 88.0f : 130.0f, (float) width, 36.0f);

    if (on)
    {
        // A radial glow that fades out at 0.55 of the height from the icon's centre: about 112
        // units for a 204 high item and 75 for a 136 high one.
        juce::ColourGradient glow (juce::Colours::white.withAlpha (0.28f), iconCentre, juce::Colours::transparentWhite,
                                   iconCentre.translated (0.0f, (float) height * 0.55f), true);
        g.setGradientFill (glow);
        g.fillRect (0, 0, width, height);
    }

    const auto colour = juce::Colours::white.withAlpha (on ? 1.0f : 0.6f);
    g.setColour (colour);
    const auto icon = menuIcon (item, iconCentre);
    if (item == 4)
        g.fillPath (icon);
    else
        g.strokePath (icon, iconStroke);

    g.setFont (getInterMediumTypeface().withPointHeight (24.0f));
    g.drawText (menuLabel (item), labelArea, juce::Justification::centred, true);
}

void drawSpeaker (juce::Graphics& g, bool on)
{
    juce::Path body;
    body.startNewSubPath (12.0f, 24.0f);
    body.lineTo (22.0f, 24.0f);
    body.lineTo (34.0f, 12.0f);
    body.lineTo (34.0f, 52.0f);
    body.lineTo (22.0f, 40.0f);
    body.lineTo (12.0f, 40.0f);
    body.closeSubPath();
    g.setColour (on ? Colours::accent : Colours::whiteAt (0.45f));
    g.fillPath (body);

    const juce::PathStrokeType stroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path marks;
    if (on)
    {
        // Both arcs are centred on the speaker's front edge and run from 40 to 140 degrees
        // clockwise from the top, so they bulge to the right.
        marks.addCentredArc (34.0f, 32.0f, 10.0f, 10.0f, 0.0f, juce::degreesToRadians (40.0f),
                             juce::degreesToRadians (140.0f), true);
        marks.addCentredArc (34.0f, 32.0f, 19.0f, 19.0f, 0.0f, juce::degreesToRadians (40.0f),
                             juce::degreesToRadians (140.0f), true);
    }
    else
    {
        marks.startNewSubPath (42.0f, 24.0f);
        marks.lineTo (56.0f, 40.0f);
        marks.startNewSubPath (56.0f, 24.0f);
        marks.lineTo (42.0f, 40.0f);
    }
    g.strokePath (marks, stroke);
}
} // namespace

juce::Image CreateArtwork::leftMenuBackground()
{
    return Artwork::cachedImage ({imageSet, 0}, 206, 1216,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::argb ("#FF181818"));
                                     g.fillRect (0, 0, 192, 1216);
                                     g.setColour (Colours::whiteAt (0.08f));
                                     // The edge line covers x 191 and 192; the rest of the 206
                                     // wide image, from 193 on, is left unpainted.
                                     g.fillRect (191, 0, 2, 1216);
                                     // Starting at 1 gives four dividers, at y 204, 408, 612 and
                                     // 816, and none above the first item.
                                     for (int item = 1; item < numMenuItems; ++item)
                                         g.fillRect (24, 204 * item, 144, 2);
                                 });
}

juce::Image CreateArtwork::leftMenuItem (int item, bool on)
{
    // Clamped before it enters the key and the size: an item of -1 would otherwise take index 3,
    // which belongs to the radio button.
    item = juce::jlimit (0, numMenuItems - 1, item);
    const int height = item == 2 ? 136 : 204;
    return Artwork::cachedImage ({imageSet, 4 + item, on}, 192, height,
                                 [item, on, height] (juce::Graphics& g) { drawMenuItem (g, item, on, 192, height); });
}

juce::Image CreateArtwork::soundToggle (bool on)
{
    return Artwork::cachedImage ({imageSet, 1, on}, 64, 64, [on] (juce::Graphics& g) { drawSpeaker (g, on); });
}

juce::Image CreateArtwork::clearCross (bool hovered)
{
    return Artwork::cachedImage ({imageSet, 2, hovered}, 40, 40,
                                 [hovered] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::whiteAt (hovered ? 0.9f : 0.45f));
                                     // The 2 unit line straddles the circle, so it reaches from 1
                                     // to 39 and stays inside the image.
                                     g.drawEllipse (2.0f, 2.0f, 36.0f, 36.0f, 2.0f);
                                     juce::Path cross;
                                     cross.startNewSubPath (13.0f, 13.0f);
                                     cross.lineTo (27.0f, 27.0f);
                                     cross.startNewSubPath (27.0f, 13.0f);
                                     cross.lineTo (13.0f, 27.0f);
                                     g.strokePath (cross, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved,
                                                                                juce::PathStrokeType::rounded));
                                 });
}

juce::Image CreateArtwork::radioButton (bool on)
{
    return Artwork::cachedImage ({imageSet, 3, on}, 38, 38,
                                 [on] (juce::Graphics& g)
                                 {
                                     g.setColour (on ? Colours::accent : Colours::whiteAt (0.45f));
                                     g.drawEllipse (4.0f, 4.0f, 30.0f, 30.0f, 3.0f);
                                     // The dot starts at 11 and the ring's inner edge lies at 5.5,
                                     // which leaves 5.5 units between them.
                                     if (on)
                                         g.fillEllipse (11.0f, 11.0f, 16.0f, 16.0f);
                                 });
}

} // namespace Quorel::UI::Style
