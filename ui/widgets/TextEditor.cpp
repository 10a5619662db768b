/*
 * Sets up a single-line editor and paints its frame and placeholder on top of it. The placeholder
 * is never part of the editor's text, so isEmpty() and getText() are unaffected by it.
 */
#include "ui/widgets/TextEditor.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

TextEditor::TextEditor (const juce::String& name, const juce::String& placeholderText) :
    juce::TextEditor (name), placeholder (placeholderText)
{
    setReadOnly (false);
    setMultiLine (false);
    setIndents (12, 0);
    setJustification (juce::Justification::centredLeft);
    // Set while the field is still empty, since JUCE uses this colour for text added afterwards.
    setColour (textColourId, Colours::textSecondary);
    setColour (highlightedTextColourId, Colours::textPrimary);
    setColour (highlightColourId, Colours::outline);
    setColour (juce::CaretComponent::caretColourId, Colours::textSecondary);
}

// Runs after the children are painted, so the editor's inner viewport cannot cover the frame or
// the placeholder.
void TextEditor::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (!hasKeyboardFocus (false) && isEmpty())
    {
        // Shares the editor's own left indent, so a 200-pixel field leaves 188 pixels for the
        // placeholder.
        const auto indent = (float) getLeftIndent();
        g.setColour (Colours::textSecondary);
        g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
        g.drawText (placeholder,
                    juce::Rectangle<float> (bounds.getX() + indent, bounds.getY(),
                                            juce::jmax (0.0f, bounds.getWidth() - indent), bounds.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (Colours::whiteAt (0.1f));
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), bounds.getHeight() / 2.0f, 1.0f);
}

} // namespace Quorel::UI::Components
