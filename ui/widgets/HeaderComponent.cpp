/*
 * Assembles a panel's title bar from child components. The constructor styles the children and
 * stacks them from back to front, the setters only hand a value on to one child, and resized()
 * places everything at fixed pixel positions. The caption and the link toggle are measured from
 * the right edge and follow the width, while the rest keep their distance from the left.
 */
#include "ui/widgets/HeaderComponent.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

// The cast picks LinkToggle's zone constructor; its int overload is deleted.
HeaderComponent::HeaderComponent (Plugin::PluginAudioProcessor& processor, int linkZone) :
    playToggle (processor, true), linkToggle (processor, static_cast<Bind::Zone> (linkZone))
{
    background.setStyle (0);
    // Added first so that it lies behind every other child.
    addAndMakeVisible (background);
    addAndMakeVisible (icon);

    title.setText ("NO TITLE SET", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centredLeft);
    title.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    title.setColour (juce::Label::textColourId, Style::Colours::whiteAt (0.9f));
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    addAndMakeVisible (playToggle);

    semiLabel.setText ("Semi", juce::dontSendNotification);
    semiLabel.setJustificationType (juce::Justification::centredLeft);
    semiLabel.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    semiLabel.setColour (juce::Label::textColourId, Style::Colours::whiteAt (0.45f));
    semiLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (semiLabel);

    addAndMakeVisible (linkToggle);
}

void HeaderComponent::setStyle (int style) { background.setStyle (style); }

void HeaderComponent::setIcon (juce::Image image) { icon.setImage (image); }

void HeaderComponent::setTitle (juce::String text) { title.setText (text, juce::dontSendNotification); }

void HeaderComponent::resized()
{
    const int width = getWidth();
    background.setBounds (getLocalBounds());
    icon.setBounds (12, 24, 28, 28);
    title.setBounds (54, 29, 114, 19);
    playToggle.setBounds (384, 19, 38, 38);
    // At a width of 600 the caption spans 465 to 504 and the link toggle 544 to 588, leaving 12
    // pixels at the right.
    semiLabel.setBounds (width - 135, 32, 39, 13);
    linkToggle.setBounds (width - 56, 16, 44, 44);
}

} // namespace Quorel::UI::Components
