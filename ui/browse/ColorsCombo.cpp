/*
 * Shows the current chord colour's name and turns mouse actions into callbacks, without changing
 * the colour itself. Clicks go out through onPrevious, onNext and onClick, and the text changes
 * when the Browse state reports new settings. Hovering shows the two arrows and shortens the
 * label; labelBounds keeps the full size to return to.
 */
#include "ui/browse/ColorsCombo.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{
namespace
{
constexpr const char* labelTooltip = "Name of current scale chord voicing - click to open Colors window";
constexpr int hoverNarrowing = 34;

// Drawn 7 wide and 11 high.
IconImages arrowImages (juce::Image image) { return {11, 7, image, image}; }
} // namespace

ColorsCombo::ColorsCombo (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), label ({}, "None"), previousButton (arrowImages (Style::Artwork::arrowLeft())),
    nextButton (arrowImages (Style::Artwork::arrowRight()))
{
    processor.getBrowse().addListener (this);

    label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xe6ffffff));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
    label.setMinimumHorizontalScale (1.0f);
    label.setTooltip (labelTooltip);
    addAndMakeVisible (label);

    for (auto* button : {&previousButton, &nextButton})
    {
        addChildComponent (button);
        // Moving from the combo onto an arrow counts as leaving the combo, which hides both
        // arrows. Hearing the arrow's own enter event here shows them again.
        button->addMouseListener (this, false);
    }
    previousButton.setTooltip ("Select previous scale chord voicing");
    nextButton.setTooltip ("Select next scale chord voicing");
    previousButton.onClick = [this]
    {
        if (onPrevious)
            onPrevious();
    };
    nextButton.onClick = [this]
    {
        if (onNext)
            onNext();
    };

    updateText();
}

ColorsCombo::~ColorsCombo() { processor.getBrowse().removeListener (this); }

juce::String ColorsCombo::displayText (const juce::String& colourName)
{
    const int colon = colourName.indexOfIgnoreCase (":");
    return colon < 0 ? juce::String() : colourName.substring (colon + 1);
}

void ColorsCombo::mouseEnter (const juce::MouseEvent&)
{
    previousButton.setVisible (true);
    nextButton.setVisible (true);
    // Computed from the stored full bounds, so repeated enter events do not narrow the label
    // further. At a combo width of 140 its right edge moves from 128 to 94.
    label.setBounds (labelBounds.withWidth (juce::jmax (0, labelBounds.getWidth() - hoverNarrowing)));
}

void ColorsCombo::mouseExit (const juce::MouseEvent&)
{
    previousButton.setVisible (false);
    nextButton.setVisible (false);
    label.setBounds (labelBounds);
}

void ColorsCombo::mouseUp (const juce::MouseEvent& event)
{
    // As a listener on the arrows, this also hears their clicks; without the test an arrow would
    // open the pop-up too.
    if (event.eventComponent == &previousButton || event.eventComponent == &nextButton)
        return;
    if (onClick)
        onClick();
}

void ColorsCombo::resized()
{
    const auto bounds = getLocalBounds();
    const int innerWidth = juce::jmax (bounds.getWidth() - 2, 0);
    const int innerHeight = juce::jmax (bounds.getHeight() - 2, 0);
    // A combo of 140 by 34 gives an inner size of 138 by 32, so the label lies at x 2, y 10 and is
    // 126 wide.
    labelBounds = {bounds.getX() + 2, bounds.getY() + (innerHeight - 12) / 2, juce::jmax (innerWidth - 12, 0), 12};
    label.setBounds (labelBounds);
    previousButton.setBounds (90, 4, 24, 24);
    nextButton.setBounds (114, 4, 24, 24);
}

// Ignores the argument and reads Browse again, so Browse must hold the new settings before it
// notifies.
void ColorsCombo::colourSettingsChanged (State::ColourSettings) { updateText(); }

void ColorsCombo::updateText()
{
    const auto colour = processor.getBrowse().getColourSettings();
    label.setText (displayText (State::ColourSettings::getName (colour.subcategory)), juce::sendNotification);
}

} // namespace Quorel::UI::Components
