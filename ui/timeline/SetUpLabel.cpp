/*
 * Gives labels one common look and puts them into their owner; the centred variant runs the plain
 * set-up and then overrides what differs.
 */
#include "ui/timeline/SetUpLabel.h"

#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{

void setUpLabel (juce::Component& owner, juce::Label& label, juce::Colour textColour, const juce::String& text,
                 float fontHeight)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (Style::getInterMediumTypeface().withPointHeight (fontHeight));
    label.setColour (juce::Label::textColourId, textColour);
    owner.addAndMakeVisible (label);
}

void setUpCentredLabel (juce::Component& owner, juce::Label& label, juce::Colour textColour, const juce::String& text,
                        float fontHeight)
{
    setUpLabel (owner, label, textColour, text, fontHeight);
    // Has to follow setUpLabel, which sets centred-left justification and would undo this if it
    // ran later.
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
}

} // namespace Quorel::UI::Components
