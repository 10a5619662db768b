/*
 * Shows a boolean view of one parameter as two adjoining halves of a pill. The constructor and
 * each parameter change go through update, which turns the value into the state and repaints only
 * on a difference. A press works the other way: it sets the state first and then writes 1 or 0 to
 * the parameter. The areas made in resized serve painting, presses and tooltips alike.
 */
#include "ui/create/TwoOptionsToggle.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace
{
/** Left and top edges inside, right and bottom outside. */
bool containsPoint (const juce::Rectangle<float>& area, juce::Point<float> point)
{
    // The half-open test means a point on the edge shared by both options counts for the right one
    // only.
    return point.x >= area.getX() && point.y >= area.getY() && point.x < area.getRight() && point.y < area.getBottom();
}
} // namespace

TwoOptionsToggle::TwoOptionsToggle (Plugin::PluginAudioProcessor& processorToUse, const juce::String& id) :
    processor (processorToUse), parameters (processor.getParameterManager()), parameterId (id)
{
    if (parameterId.isNotEmpty())
        parameters.addListener (parameterId, this);
    // Picks up the parameter's present value, since the listener only hears of later changes.
    update();
}

TwoOptionsToggle::~TwoOptionsToggle()
{
    if (parameterId.isNotEmpty())
        parameters.removeListener (parameterId, this);
}

void TwoOptionsToggle::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    // One pixel is kept free on every side so that the outline stroke is not clipped. At a width
    // of 102 the inner width is 100, split into 45 for the left option and 55 for the right.
    const float innerWidth = juce::jmax (bounds.getWidth() - 2.0f, 0.0f);
    const float innerHeight = juce::jmax (bounds.getHeight() - 2.0f, 0.0f);
    const float left = juce::jmin (innerWidth, leftShare * innerWidth);

    leftArea = {bounds.getX() + 1.0f, bounds.getY() + 1.0f, left, innerHeight};
    rightArea = {bounds.getX() + 1.0f + left, bounds.getY() + 1.0f, innerWidth - left, innerHeight};

    // Half the height as corner size gives round ends. The flags round only the outer corners, so
    // the halves meet in a straight edge.
    const float corner = innerHeight / 2.0f;
    leftPath.clear();
    leftPath.addRoundedRectangle (leftArea.getX(), leftArea.getY(), leftArea.getWidth(), leftArea.getHeight(), corner,
                                  corner, true, false, true, false);
    rightPath.clear();
    rightPath.addRoundedRectangle (rightArea.getX(), rightArea.getY(), rightArea.getWidth(), rightArea.getHeight(),
                                   corner, corner, false, true, false, true);
}

void TwoOptionsToggle::paint (juce::Graphics& g)
{
    g.setColour (Style::Colours::accent);
    // The fill goes first so that both outlines stay visible over it.
    g.fillPath (state ? rightPath : leftPath);

    g.setColour (Style::Colours::whiteAt (0.2f));
    g.strokePath (leftPath, juce::PathStrokeType (1.0f));
    g.strokePath (rightPath, juce::PathStrokeType (1.0f));

    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    const auto chosenText = Style::Colours::blackAt (0.9f), otherText = Style::Colours::whiteAt (0.45f);
    g.setColour (state ? otherText : chosenText);
    g.drawText (leftText, leftArea, juce::Justification::centred, true);
    g.setColour (state ? chosenText : otherText);
    g.drawText (rightText, rightArea, juce::Justification::centred, true);
}

void TwoOptionsToggle::mouseDown (const juce::MouseEvent& event)
{
    // A press on the border between the options writes the state it leaves unchanged.
    if (containsPoint (leftArea, event.position))
        state = false;
    else if (containsPoint (rightArea, event.position))
        state = true;

    // The state already holds the new value here, so an update caused by this write finds no
    // difference and does not repaint; the repaint below is therefore needed.
    parameters.setValue (parameterId, Core::Parameters::AttachmentValue (state ? 1.0f : 0.0f), true);
    repaint();
}

void TwoOptionsToggle::mouseMove (const juce::MouseEvent& event)
{
    // Over the one-pixel border neither branch runs and the previous tooltip stays.
    if (containsPoint (leftArea, event.position))
        setTooltip ("Display/edit notes of selected Main Track chord on keyboard");
    else if (containsPoint (rightArea, event.position))
        setTooltip ("Display/edit note velocity of selected Main Track chord on keyboard");
}

void TwoOptionsToggle::parameterChanged (const juce::String&, float) { update(); }

void TwoOptionsToggle::update()
{
    const bool right = parameters.getValue (parameterId) != 0.0f;
    if (right != state)
    {
        state = right;
        repaint();
    }
}

} // namespace Quorel::UI::Components
