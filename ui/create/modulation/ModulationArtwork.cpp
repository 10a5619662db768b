/*
 * Draws the pictures of the modulation tools with vector code into cached images. Each function
 * hands cachedImage a key, a pixel size and a lambda that paints within those pixels. The key
 * holds the image set, a number and, for pictures with two looks, a flag; a new picture therefore
 * needs a number not yet taken, and an argument that changes the drawing must also change the key.
 * The two connectors share the dash and arrowhead helpers.
 */
#include "ui/create/modulation/ModulationArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace
{
namespace Colours = Style::Colours;

constexpr auto imageSet = Style::Artwork::ImageSet::modulation;

// Dashes of 6 pixels alternate with gaps of 6, starting with a dash. The pattern runs along the
// whole path, corners included.
void strokeDashed (juce::Graphics& g, const juce::Path& path, float width, juce::Colour colour)
{
    const float dashes[] = {6.0f, 6.0f};
    juce::Path dashed;
    // Produces the outline of the dashes as a closed shape, which is why it is filled below and
    // not stroked. The last argument is the number of entries in dashes and must change with the
    // array.
    juce::PathStrokeType (width).createDashedStroke (dashed, path, dashes, 2);
    g.setColour (colour);
    g.fillPath (dashed);
}

// Points down, with tip as its lowest point. The base lies size above the tip and is twice size
// wide: tip (18.5, 121) with size 9 gives corners at (9.5, 112) and (27.5, 112).
void drawArrowHead (juce::Graphics& g, juce::Point<float> tip, float size, juce::Colour colour)
{
    juce::Path head;
    head.addTriangle (tip.x - size, tip.y - size, tip.x + size, tip.y - size, tip.x, tip.y);
    g.setColour (colour);
    g.fillPath (head);
}
} // namespace

// The rim ends at 88 of 102 pixels and leaves the last 14 clear. At half size these are the 44 and
// 51 of toolsTop and tabBarHeight in ModulationComponent, so the tools begin right under the rim.
juce::Image ModulationArtwork::tabBar()
{
    return Style::Artwork::cachedImage ({imageSet, 0}, 2392, 102,
                                        [] (juce::Graphics& g)
                                        {
                                            g.setColour (Colours::blackAt (0.5f));
                                            g.drawRect (0, 0, 2392, 88, 2);
                                            // Drawn after the rim and over its bottom edge, which
                                            // occupies the same two pixel rows, 86 and 87.
                                            g.setColour (Colours::whiteAt (0.05f));
                                            g.fillRect (0, 86, 2392, 2);
                                        });
}

juce::Image ModulationArtwork::connectorDown()
{
    return Style::Artwork::cachedImage ({imageSet, 1}, 37, 123,
                                        [] (juce::Graphics& g)
                                        {
                                            juce::Path line;
                                            line.startNewSubPath (18.5f, 2.0f);
                                            // The line is 106 long: its ninth dash covers 96 to
                                            // 102 and ends at y 104, which leaves 8 pixels free
                                            // above the arrowhead's base at 112.
                                            line.lineTo (18.5f, 108.0f);
                                            strokeDashed (g, line, 2.0f, Colours::whiteAt (0.3f));
                                            drawArrowHead (g, {18.5f, 121.0f}, 9.0f, Colours::whiteAt (0.3f));
                                        });
}

// Runs right to the middle of the image and then down, so the right half stays empty apart from
// half of the line's width and of the arrowhead.
juce::Image ModulationArtwork::connectorElbow()
{
    return Style::Artwork::cachedImage ({imageSet, 2}, 96, 86,
                                        [] (juce::Graphics& g)
                                        {
                                            juce::Path line;
                                            line.startNewSubPath (2.0f, 8.0f);
                                            line.lineTo (48.0f, 8.0f);
                                            // The bend lies 46 pixels along the path, inside the
                                            // gap from 42 to 48, so no dash is drawn around the
                                            // corner.
                                            line.lineTo (48.0f, 70.0f);
                                            strokeDashed (g, line, 2.0f, Colours::whiteAt (0.3f));
                                            drawArrowHead (g, {48.0f, 84.0f}, 9.0f, Colours::whiteAt (0.3f));
                                        });
}

juce::Image ModulationArtwork::destinationComboBackground()
{
    return Style::Artwork::cachedImage (
        {imageSet, 3}, 384, 62,
        [] (juce::Graphics& g)
        {
            // Inset by 1 pixel, because the 2 pixel outline is centred on this edge and would be
            // cut off at the image border without it.
            const juce::Rectangle<float> pill (1.0f, 1.0f, 382.0f, 60.0f);
            g.setColour (Colours::argb ("#FF141414"));
            g.fillRoundedRectangle (pill, 12.0f);
            g.setColour (Colours::whiteAt (0.15f));
            g.drawRoundedRectangle (pill, 12.0f, 2.0f);
            // An open V centred on x 352, left unclosed so that it is stroked as a chevron and not
            // as a triangle.
            juce::Path arrow;
            arrow.startNewSubPath (344.0f, 25.0f);
            arrow.lineTo (352.0f, 35.0f);
            arrow.lineTo (360.0f, 25.0f);
            g.setColour (Colours::accent);
            g.strokePath (arrow,
                          juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        });
}

// Direction picks the number and pressed the flag, which makes four separate cached images.
juce::Image ModulationArtwork::chordStep (bool pointsLeft, bool pressed)
{
    return Style::Artwork::cachedImage (
        {imageSet, pointsLeft ? 4 : 5, pressed}, 88, 88,
        [pointsLeft, pressed] (juce::Graphics& g)
        {
            g.setColour (Colours::whiteAt (pressed ? 0.2f : 0.08f));
            g.fillEllipse (20.0f, 20.0f, 48.0f, 48.0f);
            juce::Path chevron;
            // Only the x positions swap with the direction. Both are 6 pixels from the centre at
            // 44: pointing left, the ends are at 50 and the tip at 38.
            const float inner = pointsLeft ? 50.0f : 38.0f;
            const float tip = pointsLeft ? 38.0f : 50.0f;
            chevron.startNewSubPath (inner, 32.0f);
            chevron.lineTo (tip, 44.0f);
            chevron.lineTo (inner, 56.0f);
            g.setColour (Colours::whiteAt (pressed ? 0.9f : 0.6f));
            g.strokePath (chevron,
                          juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        });
}

juce::Image ModulationArtwork::chordPreview (bool on)
{
    return Style::Artwork::cachedImage (
        {imageSet, 6, on}, 64, 64,
        [on] (juce::Graphics& g)
        {
            const auto colour = on ? Colours::accent : Colours::whiteAt (0.45f);
            juce::Path speaker;
            speaker.startNewSubPath (10.0f, 24.0f);
            speaker.lineTo (20.0f, 24.0f);
            speaker.lineTo (32.0f, 12.0f);
            speaker.lineTo (32.0f, 52.0f);
            speaker.lineTo (20.0f, 40.0f);
            speaker.lineTo (10.0f, 40.0f);
            speaker.closeSubPath();
            g.setColour (colour);
            g.fillPath (speaker);

            const juce::PathStrokeType stroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            juce::Path marks;
            if (on)
            {
                // JUCE measures these angles in radians clockwise from the top, so 0.7 to 2.45 is
                // about 40 to 140 degrees, an arc facing right. The final true starts a new
                // sub-path, which keeps the two arcs from being joined by a line.
                marks.addCentredArc (32.0f, 32.0f, 12.0f, 12.0f, 0.0f, 0.7f, 2.45f, true);
                marks.addCentredArc (32.0f, 32.0f, 21.0f, 21.0f, 0.0f, 0.7f, 2.45f, true);
            }
            else
            {
                // Two separate strokes that cross at (47, 32), level with the middle of the
                // speaker.
                marks.startNewSubPath (40.0f, 24.0f);
                marks.lineTo (54.0f, 40.0f);
                marks.startNewSubPath (54.0f, 24.0f);
                marks.lineTo (40.0f, 40.0f);
            }
            g.strokePath (marks, stroke);
        });
}

// ModalInterchangeComponent stretches this to 96 x 136, just under half its size in both
// directions, so the corners and the rim come out at about half the values given here.
juce::Image ModulationArtwork::voicingListBackground()
{
    return Style::Artwork::cachedImage ({imageSet, 7}, 193, 273,
                                        [] (juce::Graphics& g)
                                        {
                                            const juce::Rectangle<float> panel (1.0f, 1.0f, 191.0f, 271.0f);
                                            g.setColour (Colours::argb ("#FF181818"));
                                            g.fillRoundedRectangle (panel, 14.0f);
                                            g.setColour (Colours::whiteAt (0.1f));
                                            g.drawRoundedRectangle (panel, 14.0f, 2.0f);
                                        });
}

} // namespace Quorel::UI::Components
