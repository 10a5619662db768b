/*
 * Draws a round button that steps through three accidental symbols, one step per click. The state
 * indexes the symbol table directly, so the order of the table and the order of the states must
 * stay the same.
 */
#include "ui/create/circle/CO5MultiToggleButton.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

// Clicks also flip the button's own on/off toggle state, but painting ignores it and uses the
// three-way state.
CO5MultiToggleButton::CO5MultiToggleButton() : juce::Button ("CO5MultiToggleButton") { setClickingTogglesState (true); }

void CO5MultiToggleButton::clicked()
{
    // The remainder wraps the count: 0, 1, 2, then 0 again, which keeps the index inside the
    // symbol table.
    state = (state + 1) % 3;
    repaint();
}

void CO5MultiToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    const float width = juce::jmax (bounds.getWidth() - 2.0f, 0.0f),
                height = juce::jmax (bounds.getHeight() - 2.0f, 0.0f);
    const float diameter = juce::jmin (width, height);
    const juce::Rectangle<float> box (bounds.getX() + 1.0f + width / 2.0f - diameter / 2.0f,
                                      bounds.getY() + 1.0f + height / 2.0f - diameter / 2.0f, diameter, diameter);

    g.setColour (Style::Colours::accent);
    g.fillEllipse (box);
    g.setColour (Style::Colours::argb ("#FF000000"));
    g.drawEllipse (box, 1.0f);

    static const juce::String symbols[] = {juce::CharPointer_UTF8 ("\xe2\x99\xae"),
                                           juce::CharPointer_UTF8 ("\xe2\x99\xaf"),
                                           juce::CharPointer_UTF8 ("\xe2\x99\xad")};
    // The flat sign sits high and left in the typeface; it is moved to look centred.
    const float shift = state == flats ? 1.0f : 0.0f;
    g.setFont (Style::getNotoMusicTypeface().withHeight (100.0f));
    // The text area is raised by 20 to centre the symbol. For the flat sign it is raised by only
    // 12 and moved 2 to the right.
    g.drawText (symbols[state],
                juce::Rectangle<float> (bounds.getX() + 2.0f * shift, bounds.getY() - 20.0f + 8.0f * shift,
                                        bounds.getWidth(), bounds.getHeight()),
                juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
