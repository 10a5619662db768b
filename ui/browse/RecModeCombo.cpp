/*
 * Shows the chosen detection mode on a pill, while a transparent combo box lying over the artwork
 * takes the clicks and opens the menu. The visible text is a separate label: a parameter change
 * posts an update, whose handler reads the current value, sets the label and decides whether the
 * threshold button shows. Hover is followed through a mouse listener on the combo box, because it
 * covers the whole field.
 */
#include "ui/browse/RecModeCombo.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/browse/BrowseArtwork.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{
namespace
{
constexpr const char* detectAudioText = "Detect Audio";
}

RecModeCombo::RecModeCombo (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse),
    selector (processorToUse, processorToUse.getParameterManager(), Plugin::ParameterIds::recModes),
    valueLabel ({}, "None"),
    thresholdButton ({27, 24, Style::BrowseArtwork::thresholdDial (true), Style::BrowseArtwork::thresholdDial (false)}),
    arrowImages {Style::BrowseArtwork::chevronDown (false), Style::BrowseArtwork::chevronDown (true)}
{
    background.setImage (Style::Artwork::scaleComboPill(), juce::RectanglePlacement::stretchToFit);
    background.setInterceptsMouseClicks (false, false);

    selector.setTooltip ("Choose between audio or MIDI detection modes");
    // Alpha affects drawing only, so the box still receives the mouse while the pill and label
    // supply the look.
    selector.setAlpha (0.0f);
    selector.isItemEnabled = nullptr;
    selector.addMouseListener (this, false);

    valueLabel.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xe6ffffff));
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    valueLabel.setMinimumHorizontalScale (1.0f);
    valueLabel.setInterceptsMouseClicks (false, false);

    thresholdButton.setTooltip ("Adjust input level threshold for audio detection");
    thresholdButton.onClick = [this]
    {
        if (onThresholdClicked)
            onThresholdClicked();
    };

    processor.getParameterManager().addListener (Plugin::ParameterIds::recModes, this);

    // Later children lie on top: the selector covers the pill and label, and the threshold button
    // takes its clicks before the selector.
    addAndMakeVisible (background);
    addAndMakeVisible (valueLabel);
    addAndMakeVisible (selector);
    addChildComponent (thresholdButton);

    // Fills in the initial mode; until the message loop delivers this update the label reads
    // "None".
    triggerAsyncUpdate();
}

RecModeCombo::~RecModeCombo()
{
    processor.getParameterManager().removeListener (Plugin::ParameterIds::recModes, this);
    selector.removeMouseListener (this);
}

void RecModeCombo::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RecModeCombo::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void RecModeCombo::mouseDown (const juce::MouseEvent& event)
{
    // A press on the selector opens its menu by itself; only a press elsewhere is handed on, so
    // one press never opens the menu twice.
    if (event.eventComponent != &selector)
        selector.mouseDown (event.getEventRelativeTo (&selector));
}

void RecModeCombo::paintOverChildren (juce::Graphics& g)
{
    // Over the pill, which is a child and would hide it.
    g.drawImage (arrowImages[hovered ? 1 : 0], {151.0f, 4.0f, 24.0f, 24.0f}, juce::RectanglePlacement::fillDestination);
}

void RecModeCombo::resized()
{
    const auto bounds = getLocalBounds();
    background.setBounds (bounds);
    selector.setBounds (bounds);
    // Leaves a margin of 12 at each side and centres in the height less 2: a field of 180 by 32
    // gives x 12, y 9, width 156.
    labelBounds = {bounds.getX() + 12, bounds.getY() + (juce::jmax (0, bounds.getHeight() - 2) - 12) / 2,
                   juce::jmax (0, juce::jmax (0, bounds.getWidth() - 12) - 12), 12};
    valueLabel.setBounds (labelBounds);
    thresholdButton.setBounds (99, 4, 24, 27);
}

// The passed value is ignored: changes that arrive before delivery collapse into one update, which
// reads the latest value.
void RecModeCombo::parameterChanged (const juce::String&, float) { triggerAsyncUpdate(); }

void RecModeCombo::handleAsyncUpdate()
{
    auto& parameters = processor.getParameterManager();
    const auto& record = parameters.getParamData (Plugin::ParameterIds::recModes);
    const int index = Core::Parameters::ParameterManager::toInt (parameters.getValue (Plugin::ParameterIds::recModes));
    // For a parameter that is not a choice, or an index outside its list, the label and button
    // keep their last state.
    if (record.type != Core::Parameters::ParamData::Type::Choice
        || !juce::isPositiveAndBelow (index, record.choices.size()))
        return;

    valueLabel.setText (record.choices[index], juce::sendNotification);
    // Matched by text, so the button shows only if the parameter's choice is spelled exactly like
    // the constant.
    thresholdButton.setVisible (record.choices[index] == detectAudioText);
}

} // namespace Quorel::UI::Components
