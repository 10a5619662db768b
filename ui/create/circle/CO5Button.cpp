/*
 * Draws a round key button whose look depends on the toggle state, the held state and a marker set
 * from outside. The marker counts only while the button is toggled off, and it then takes
 * precedence over being held down, so a marked key keeps its blue look during a press. Selecting
 * the key brings back the accent look without clearing the marker.
 */
#include "ui/create/circle/CO5Button.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

CO5Button::CO5Button (int pitchClassToUse, int ringToUse) : pitchClass (pitchClassToUse), ring (ringToUse) {}

void CO5Button::setBrowseKey (bool isBrowseKey)
{
    browseKey = isBrowseKey;
    repaint();
}

void CO5Button::paintButton (juce::Graphics& g, bool, bool isDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const float width = juce::jmax (bounds.getWidth() - 2.0f, 0.0f),
                height = juce::jmax (bounds.getHeight() - 2.0f, 0.0f);
    const float diameter = juce::jmin (width, height);
    // The largest circle that fits inside a one-pixel inset, centred: bounds of 40 by 30 give a
    // diameter of 28 at x 6, y 1.
    const juce::Rectangle<float> box (bounds.getX() + 1.0f + width / 2.0f - diameter / 2.0f,
                                      bounds.getY() + 1.0f + height / 2.0f - diameter / 2.0f, diameter, diameter);

    juce::Path circle;
    circle.addEllipse (box);
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // Holds the stroke as a shape of its own, which is why the line is drawn below with fillPath.
    juce::Path outline;

    juce::Colour fill, line, textColour;
    if (browseKey && !getToggleState())
    {
        fill = Colours::argb ("#FF183358");
        line = Colours::argb ("#FF377CD9");
        textColour = Colours::argb ("#FF7CB4FF");
        const float dash[] = {3.0f};
        stroke.createDashedStroke (outline, circle, dash, 1);
    }
    else
    {
        const bool lit = getToggleState() || isDown;
        fill = lit ? Colours::accent : Colours::controlBackground;
        line = Colours::argb ("#FF000000");
        textColour = lit ? Colours::argb ("#FF000000") : Colours::accent;
        stroke.createStrokedPath (outline, circle);
    }

    g.setColour (fill);
    g.fillPath (circle);
    g.setColour (line);
    g.fillPath (outline);

    g.setColour (textColour);
    // Keys on the minor ring get smaller text.
    g.setFont (Style::getInterMediumTypeface().withPointHeight (ring == minorRing ? 11.0f : 13.0f));
    g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
