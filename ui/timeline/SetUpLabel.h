#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** Gives the label its text, centred-left justification, Inter Medium at the height and the
    colour, and adds it visibly to the owner. */
void setUpLabel (juce::Component& owner, juce::Label& label, juce::Colour textColour, const juce::String& text,
                 float fontHeight);

/** As setUpLabel, centred, and the label lets mouse clicks through to the owner. */
void setUpCentredLabel (juce::Component& owner, juce::Label& label, juce::Colour textColour, const juce::String& text,
                        float fontHeight);

} // namespace Quorel::UI::Components
