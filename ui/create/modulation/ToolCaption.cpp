/*
 * Gives the modulation tools a common look for their text: one function maps the chosen state to a
 * white of 0.9 or 0.45, the other styles a label that its caller keeps and attaches it to the
 * owner.
 */
#include "ui/create/modulation/ToolCaption.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

juce::Colour toolCaptionColour (bool selected) { return Style::Colours::whiteAt (selected ? 0.9f : 0.45f); }

void setUpToolCaption (juce::Component& owner, juce::Label& label, const juce::String& text, juce::Colour colour,
                       float fontHeight)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (Style::getInterMediumTypeface().withPointHeight (fontHeight));
    label.setColour (juce::Label::textColourId, colour);
    label.setInterceptsMouseClicks (false, false);
    owner.addAndMakeVisible (label);
}

} // namespace Quorel::UI::Components
