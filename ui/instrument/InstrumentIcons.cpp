/*
 * Draws the panel's marks from plain shapes, without image files. The padlock, cross and link take
 * their proportions from the box they are given, while the strip's artwork is painted at fixed
 * coordinates into new, cleared images whose untouched pixels stay transparent.
 */
#include "ui/instrument/InstrumentIcons.h"

namespace Quorel::UI::Components
{

juce::Rectangle<float> InstrumentIcons::centredBox (juce::Rectangle<float> area, float width, float height)
{
    return juce::Rectangle<float> (width, height).withCentre (area.getCentre());
}

void InstrumentIcons::drawPadlock (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    // The body takes the lower 55% of the box: at 10 high it starts 4.5 down.
    const auto body = box.withTrimmedTop (box.getHeight() * 0.45f);
    g.fillRoundedRectangle (body, box.getWidth() * 0.12f);

    const auto shackle = box.withHeight (box.getHeight() * 0.6f).reduced (box.getWidth() * 0.2f, 0.0f);
    juce::Path arc;
    // The outline is 1.4 times the shackle's height, which pushes its rounded lower end down
    // behind the body, where the clip below cuts it off and leaves an open arch.
    arc.addRoundedRectangle (shackle.getX(), shackle.getY(), shackle.getWidth(), shackle.getHeight() * 1.4f,
                             shackle.getWidth() * 0.5f);
    // The clip must be undone before returning, or the caller's later drawing would be cut to the
    // shackle's area too.
    g.saveState();
    g.reduceClipRegion (box.withBottom (body.getY()).getSmallestIntegerContainer());
    g.strokePath (arc, juce::PathStrokeType (juce::jmax (1.0f, box.getWidth() * 0.14f)));
    g.restoreState();
}

void InstrumentIcons::drawCross (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    const auto thickness = juce::jmax (1.0f, box.getWidth() * 0.2f);
    g.drawLine ({box.getTopLeft(), box.getBottomRight()}, thickness);
    g.drawLine ({box.getTopRight(), box.getBottomLeft()}, thickness);
}

void InstrumentIcons::drawChainLink (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    const auto linkWidth = box.getWidth() * 0.6f;
    const auto thickness = juce::jmax (1.0f, box.getHeight() * 0.16f);
    const auto left = box.withWidth (linkWidth).withSizeKeepingCentre (linkWidth, box.getHeight() * 0.7f);
    // Each link is 60% of the width, so the two overlap by 20%: in a box 12 wide they are 7.2 wide
    // and the right one starts at 4.8.
    const auto right = left.withX (box.getRight() - linkWidth);
    // The stroke is centred on the outline, so insetting by half its thickness keeps it inside the
    // box.
    g.drawRoundedRectangle (left.reduced (thickness * 0.5f), left.getHeight() * 0.35f, thickness);
    g.drawRoundedRectangle (right.reduced (thickness * 0.5f), right.getHeight() * 0.35f, thickness);
}

namespace
{
juce::Colour iconColour (bool on) { return on ? juce::Colour (0xFF5EADB2) : juce::Colours::white.withAlpha (0.6f); }
} // namespace

juce::Image InstrumentIcons::chordChartIcon (bool on)
{
    juce::Image image (juce::Image::ARGB, 32, 28, true);
    juce::Graphics g (image);
    g.setColour (iconColour (on));
    const juce::Rectangle<float> grid (5.0f, 4.0f, 22.0f, 20.0f);
    for (int i = 0; i <= 4; ++i)
        g.fillRect (grid.getX(), grid.getY() + (float) i * 5.0f, grid.getWidth(), 1.5f);
    for (int j = 0; j <= 3; ++j)
        g.fillRect (grid.getX() + (float) j * 7.0f, grid.getY(), 1.5f, grid.getHeight());
    // The dots are centred at x 12 and 19, on the two inner vertical lines.
    g.fillEllipse (9.5f, 10.0f, 5.0f, 5.0f);
    g.fillEllipse (16.5f, 15.0f, 5.0f, 5.0f);
    return image;
}

juce::Image InstrumentIcons::gearIcon (bool on)
{
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (image);
    g.setColour (iconColour (on));
    const juce::Point<float> centre (16.0f, 16.0f);
    juce::Path teeth;
    for (int i = 0; i < 8; ++i)
    {
        juce::Path tooth;
        // The tooth is built pointing up from the origin so that the rotation turns it about the
        // gear's centre. Moving it first would swing it round the image's corner.
        tooth.addRectangle (-2.5f, -14.0f, 5.0f, 6.0f);
        tooth.applyTransform (
            juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 4.0f).translated (centre));
        teeth.addPath (tooth);
    }
    g.fillPath (teeth);
    // A stroke of 4 on a radius of 9 covers 7 to 11, which overlaps the teeth's inner ends at 8
    // and joins them to the ring.
    g.drawEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre), 4.0f);
    return image;
}

juce::Image InstrumentIcons::stripBackground()
{
    juce::Image image (juce::Image::ARGB, 116, 92, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xFF262626));
    g.fillRoundedRectangle (image.getBounds().toFloat().reduced (2.0f), 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (image.getBounds().toFloat().reduced (2.0f), 8.0f, 2.0f);
    return image;
}

} // namespace Quorel::UI::Components
