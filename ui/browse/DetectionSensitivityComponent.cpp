/*
 * Draws and lays out a rounded panel whose slider edits the detection threshold and pulls the live
 * input level from the processor through a callback. The children sit at fixed pixel positions, so
 * the panel's size has to be chosen to hold them. The close button only hides the panel, which
 * stays alive and can be shown again.
 */
#include "ui/browse/DetectionSensitivityComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{
namespace
{
void drawOutline (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    area.setSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()));
    g.drawRoundedRectangle (area, area.getHeight() / 2.0f, thickness);
}
} // namespace

DetectionSensitivityComponent::DetectionSensitivityComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (&processorToUse), closeButton ({14, 14, Style::Artwork::closeCross(), Style::Artwork::closeCross()}),
    thresholdSlider (processorToUse.getParameterManager(), Plugin::ParameterIds::detectSensitivity, {}, -72.0f, 12.0f)
{
    thresholdSlider.levelSource = [this] (int channel) { return processor->getInputLevel (channel); };
    closeButton.setAlpha (0.7f);
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
    addAndMakeVisible (thresholdSlider);
}

void DetectionSensitivityComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff383838));
    g.fillRoundedRectangle (bounds, bounds.getHeight() / 2.0f);
    g.setColour (juce::Colour (0xcc000000));
    // A line is stroked half to each side of its path, so a 0.5 line inset by 0.25 covers the band
    // from 0 to 0.5 inside the edge.
    drawOutline (g, bounds.reduced (0.25f), 0.5f);
    g.setColour (juce::Colour (0x40ffffff));
    drawOutline (g, bounds.reduced (0.75f), 1.0f);
}

void DetectionSensitivityComponent::paintOverChildren (juce::Graphics& g)
{
    // The text area ends at x 84 while the slider begins at 73, so the word is drawn after the
    // children to stay on top.
    g.setColour (juce::Colour (0x66ffffff));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.drawText ("Threshold", juce::Rectangle<int> (11, 20, 73, 19), juce::Justification::centred, false);
}

void DetectionSensitivityComponent::resized()
{
    closeButton.setBounds (218, 16, 28, 28);
    thresholdSlider.setBounds (73, 16, 112, 28);
}

} // namespace Quorel::UI::Components
