/*
 * Lays out and paints a message strip with two buttons. Clicks are passed on to onSettings and
 * onClose, which are checked at each click and may therefore be set after construction or left
 * empty.
 */
#include "wrappers/standalone/NotificationBar.h"

namespace Quorel::Standalone
{

NotificationBar::NotificationBar()
{
    setOpaque (true);
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));

    settingsButton.onClick = [this]
    {
        if (onSettings)
            onSettings();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    addAndMakeVisible (label);
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (closeButton);
}

void NotificationBar::paint (juce::Graphics& g)
{
    const juce::Colour background (backgroundArgb);
    auto area = getLocalBounds();

    g.setColour (background.brighter (0.1f));
    g.fillRect (area.removeFromBottom (1));

    g.setColour (background);
    g.fillRect (area);
}

void NotificationBar::resized()
{
    auto area = getLocalBounds().reduced (margin);
    const auto labelArea = area;

    // At a width of 400, "Close" takes 325 to 395, "Settings..." 245 to 315, and the label 5 to
    // 325.
    closeButton.setBounds (area.removeFromRight (buttonWidth));
    area.removeFromRight (buttonGap);
    settingsButton.setBounds (area.removeFromRight (buttonWidth));
    // The label runs under the "Settings..." button up to "Close".
    label.setBounds (labelArea.withRight (closeButton.getX()));
}

} // namespace Quorel::Standalone
