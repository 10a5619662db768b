/*
 * Builds a text field that reports presses and arrow clicks through callbacks and changes its text
 * only when setText() is called. The callbacks are looked up at each click, so an owner may set or
 * replace them after construction, and an unset one is ignored.
 */
#include "ui/create/highlight/HighlightCombo.h"

#include "ui/create/highlight/HighlightArtwork.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace
{
juce::Image withOpacity (const juce::Image& image, float opacity)
{
    // An image shares its pixels with its copies by value, so fading it without createCopy() would
    // also fade the artwork it came from.
    auto copy = image.createCopy();
    copy.multiplyAllAlphas (opacity);
    return copy;
}

IconImages chevronImages (const juce::Image& chevron)
{
    return {11, 7, withOpacity (chevron, 0.9f), withOpacity (chevron, 0.45f)};
}
} // namespace

HighlightCombo::HighlightCombo (bool narrowBackground, bool showsArrows) :
    previousButton (chevronImages (Style::Artwork::arrowLeft())),
    nextButton (chevronImages (Style::Artwork::arrowRight())), narrow (narrowBackground), arrowsShown (showsArrows)
{
    addAndMakeVisible (background);
    // The picture and the label let the mouse through, so a press on either reaches mouseDown() of
    // the combo itself.
    background.setInterceptsMouseClicks (false, false);
    background.setImage (Style::HighlightArtwork::field (narrow), juce::RectanglePlacement::stretchToFit);

    label.setText ("Lorem Ipsum", juce::dontSendNotification);
    label.setJustificationType (juce::Justification (juce::Justification::centredLeft));
    label.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    label.setColour (juce::Label::textColourId, Style::Colours::accent);
    label.setInterceptsMouseClicks (false, false);
    // Keeps long text from being squeezed sideways; it is cut short instead.
    label.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (label);

    if (arrowsShown)
    {
        addAndMakeVisible (previousButton);
        addAndMakeVisible (nextButton);
        previousButton.onClick = [this]
        {
            if (onPrevious)
                onPrevious();
        };
        nextButton.onClick = [this]
        {
            if (onNext)
                onNext();
        };
    }
}

HighlightCombo::~HighlightCombo() = default;

void HighlightCombo::setText (const juce::String& text) { label.setText (text, juce::dontSendNotification); }

juce::String HighlightCombo::getText() const { return label.getText(); }

void HighlightCombo::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void HighlightCombo::resized()
{
    // Works inwards from the right end. With arrows and a width of 182, the next button spans x
    // 130 + 22 to 172, the previous one 130 to 150, and the label gets 118 pixels from x 12.
    // Without arrows the label gets 170.
    auto bounds = getLocalBounds();
    background.setBounds (bounds);

    if (arrowsShown)
    {
        bounds.removeFromRight (10);
        nextButton.setBounds (bounds.removeFromRight (20).withY (bounds.getY() - 2));
        bounds.removeFromRight (2);
        previousButton.setBounds (bounds.removeFromRight (20).withY (bounds.getY() - 2));
    }

    label.setBounds (bounds.getX() + 12, bounds.getY(), std::max (bounds.getWidth() - 12, 0),
                     std::max (bounds.getHeight() - 3, 0));
}

} // namespace Quorel::UI::Components
