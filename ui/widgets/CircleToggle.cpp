/*
 * Draws a round toggle inside bounds that may be larger than the circle. The margin stored when
 * the bounds are set is taken off again when painting, so the two must stay in step.
 */
#include "ui/widgets/CircleToggle.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

CircleToggle::CircleToggle (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id) :
    parameterId (id)
{
    if (parameterId.isNotEmpty())
        attachment = std::make_unique<ButtonAttachment> (manager, parameterId, *this);
}

void CircleToggle::setBoundsWithPadding (juce::Rectangle<int> area, int margin)
{
    circleInset = margin;
    const auto grown = area.expanded (margin);
    // A negative margin shrinks the area, so the size is held at zero or more. A 10 x 10 area with
    // margin 4 gives 18 x 18 bounds, with the circle 4 pixels in.
    setBounds (grown.withSize (juce::jmax (0, grown.getWidth()), juce::jmax (0, grown.getHeight())));
}

juce::Rectangle<float> CircleToggle::getCircleBounds() const
{
    const auto b = getLocalBounds().toFloat();
    const auto m = (float) circleInset;
    return {b.getX() + m, b.getY() + m, juce::jmax (0.0f, b.getWidth() - 2.0f * m),
            juce::jmax (0.0f, b.getHeight() - 2.0f * m)};
}

void CircleToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto circle = getCircleBounds();

    if (getToggleState() && isEnabled())
    {
        g.setColour (Colours::textPrimary);
        g.fillEllipse (circle);
    }
    else
    {
        g.setColour (Colours::textSecondary);
        g.drawEllipse (circle, 1.0f);
    }
}

// Leaves every key unhandled, so Return doesn't click the toggle and the press passes on to the
// parent.
bool CircleToggle::keyPressed (const juce::KeyPress&) { return false; }

} // namespace Quorel::UI::Components
