#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** Caption colours of the modulation tools: dim, and bright for the chosen option. */
juce::Colour toolCaptionColour (bool selected);

/** Gives the caption its text without notification, centred justification, Inter Medium at the
    height and the colour, lets clicks through and adds it visibly to the owner. */
void setUpToolCaption (juce::Component& owner, juce::Label& label, const juce::String& text,
                       juce::Colour colour = toolCaptionColour (false), float fontHeight = 12.0f);

} // namespace Quorel::UI::Components
