/*
 * Surrounds JUCE's text editor with a magnifier, a clear button and a placeholder. The left and
 * right borders of 28 pixels keep typed text off the icon and the button, so the numbers in the
 * constructor, paint and resized belong together. The icon is painted beneath the editor's
 * children, while the placeholder and outline go over them. Neither paint method calls the base,
 * so the editor's own background and outline are not drawn.
 */
#include "ui/controls/SearchTextEditor.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

namespace
{
// A juce::Image is a handle to shared pixels. Without the copy, fading one button state could also
// fade the artwork it came from and the other state.
juce::Image withOpacity (const juce::Image& image, float opacity)
{
    auto copy = image.createCopy();
    copy.multiplyAllAlphas (opacity);
    return copy;
}
} // namespace

SearchTextEditor::SearchTextEditor (const juce::String& placeholderText) :
    juce::TextEditor ({}, 0), placeholder (placeholderText), searchIcon (Style::Artwork::searchMagnifier()),
    clearButton (
        {28, 28, withOpacity (Style::Artwork::clearCross(), 0.9f), withOpacity (Style::Artwork::clearCross(), 0.45f)})
{
    setReadOnly (false);
    setMultiLine (false);
    setBorder ({0, 28, 0, 28});
    setJustification (juce::Justification::centredLeft);

    addAndMakeVisible (clearButton);
    clearButton.onClick = [this]
    {
        // The text goes first, so that whoever is told of the focus change finds an empty field.
        // The focusLost call is a notification and does not itself move the keyboard focus.
        clear();
        // The owner hears of the emptied field as of a focus change.
        focusLost (juce::Component::focusChangedDirectly);
    };

    setColour (textColourId, Colours::textSecondary);
    setColour (highlightedTextColourId, Colours::textPrimary);
    setColour (highlightColourId, Colours::outline);
    setColour (juce::CaretComponent::caretColourId, Colours::textSecondary);
}

SearchTextEditor::~SearchTextEditor() = default;

// Passing false leaves child components out, so the placeholder also shows while the clear button
// holds the focus.
bool SearchTextEditor::isShowingPlaceholder() const { return !hasKeyboardFocus (false) && isEmpty(); }

void SearchTextEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The icon is 24 pixels wide once the field is at least 28 wide. A field 20 wide leaves 16,
    // and below 4 the width stops at 0 instead of turning negative.
    g.drawImage (searchIcon,
                 {bounds.getX() + 2.0f, bounds.getY() + 2.0f,
                  juce::jmax (juce::jmin (bounds.getWidth(), 28.0f) - 4.0f, 0.0f),
                  juce::jmax (bounds.getHeight() - 4.0f, 0.0f)},
                 juce::RectanglePlacement::fillDestination);
}

void SearchTextEditor::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (isShowingPlaceholder())
    {
        // Where the typed text starts, clear of the magnifier.
        const float left = bounds.getX() + (float) (getBorder().getLeft() + getLeftIndent());
        g.setColour (Colours::textSecondary);
        g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
        g.drawText (placeholder,
                    juce::Rectangle<float> (left, bounds.getY(), juce::jmax (0.0f, bounds.getRight() - left),
                                            bounds.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (Colours::whiteAt (0.1f));
    // Half a pixel of inset centres the 1 pixel line on the outermost pixel row; on the edge
    // itself, half of it would be clipped away.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 2.0f, 1.0f);
}

void SearchTextEditor::resized()
{
    // The base lays out the text area. The button is then placed inside the right border: in a
    // field 200 wide it spans 174 to 198.
    juce::TextEditor::resized();
    const auto bounds = getLocalBounds();
    clearButton.setBounds (bounds.getRight() - 26, bounds.getY() + 2, 24, juce::jmax (bounds.getHeight() - 4, 0));
}

} // namespace Quorel::UI::Components
