/*
 * Passes the palette to the framework's look-and-feel, then overrides three background colours;
 * the order matters because applying a scheme assigns those colour ids again.
 */
#include "ui/style/DialogLookAndFeel.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{

DialogLookAndFeel::DialogLookAndFeel() : juce::LookAndFeel_V4 (makeColourScheme())
{
    // Fields and lists sit darker than the buttons.
    setColour (juce::ComboBox::backgroundColourId, Colours::popUpBackground);
    setColour (juce::TextEditor::backgroundColourId, Colours::popUpBackground);
    setColour (juce::ListBox::backgroundColourId, Colours::popUpBackground);
}

juce::LookAndFeel_V4::ColourScheme DialogLookAndFeel::makeColourScheme()
{
    // The entries go by position: window, widget and menu background, outline, default text,
    // default fill, highlighted text, highlighted fill, menu text.
    return {Colours::windowBackground, Colours::controlBackground, Colours::controlBackground,
            Colours::whiteAt (0.35f),  Colours::textPrimary,       Colours::accent,
            juce::Colours::white,      Colours::valueTextDark,     Colours::textPrimary};
}

} // namespace Quorel::UI::Style
