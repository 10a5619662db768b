/*
 * Draws the position pill and turns a press into one step: the handler supplies the next index,
 * which is stored here and repainted.
 */
#include "ui/instrument/GuitarChordPositionSelector.h"

#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{

void GuitarChordPositionSelector::mouseDown (const juce::MouseEvent&)
{
    // The step happens on the press itself, as the base class's mouseDown is not called. Without a
    // handler the number stays put.
    if (onStep)
        setIndex (onStep());
}

void GuitarChordPositionSelector::paintButton (juce::Graphics& g, bool, bool)
{
    const juce::Rectangle<float> pill (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                                       (float) juce::jmax (getHeight() - 2, 0));
    g.setColour (juce::Colour::fromRGB (85, 85, 85));
    g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (Style::getInterRegularTypeface().withHeight (12.0f));
    // The index counts from zero, so 0 reads "P1".
    g.drawText ("P" + juce::String (shownIndex + 1), pill, juce::Justification::centred, false);
}

void GuitarChordPositionSelector::setIndex (int index)
{
    shownIndex = index;
    repaint();
}

} // namespace Quorel::UI::Components
