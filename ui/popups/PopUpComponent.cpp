/*
 * Lays out, paints and closes the overlay that the pop-ups share. resized derives the panel and
 * content rectangles from the overlay's size, and painting, hit testing and presses all read those
 * stored rectangles, so a new panel size or alignment shows only after another layout. Closing
 * merely hides the component, which keeps its request and can be shown again.
 */
#include "ui/popups/PopUpComponent.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

PopUpComponent::PopUpComponent (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    titleLabel.setText (noTitle, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (Style::getInterMediumTypeface().withPointHeight (20.0f).withExtraKerningFactor (-0.04f));
    titleLabel.setColour (juce::Label::textColourId, Colours::textPrimary);
    addAndMakeVisible (titleLabel);

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { setVisible (false); };
}

PopUpComponent::~PopUpComponent() = default;

void PopUpComponent::setTitle (const juce::String& title) { titleLabel.setText (title, juce::dontSendNotification); }

void PopUpComponent::setPanelSize (int width, int height)
{
    panelWidth = width;
    panelHeight = height;
}

void PopUpComponent::setRequest (Request& newRequest)
{
    // Copied before the reset, because the reset empties the caller's own object. Afterwards the
    // values must be read through getRequest(), as PopUpManager does.
    request = newRequest;
    newRequest = Request();
}

void PopUpComponent::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    // In an overlay of 1200 by 800 at the origin, a panel of 800 by 538 lands at x 600 - 400 = 200
    // and y 400 - 269 = 131. Its content starts at 216, 197 and measures 768 by 456, the height
    // being 538 - 66 - 16. The jmax calls keep the content from going negative, as with the
    // initial panel size of 0 by 0.
    const float w = (float) panelWidth, h = (float) panelHeight;
    const float x = bounds.getWidth() / 2.0f + bounds.getX() - w / 2.0f;
    const float y = topAligned ? topAlignedY : bounds.getHeight() / 2.0f + bounds.getY() - h / 2.0f;
    panelBounds = {x, y, w, h};
    contentBounds = {x + contentInset, y + titleHeight, juce::jmax (0.0f, w - 2.0f * contentInset),
                     juce::jmax (0.0f, juce::jmax (0.0f, h - titleHeight) - contentInset)};

    titleLabel.setBounds (juce::roundToInt (x), juce::roundToInt (y), panelWidth, (int) titleHeight);
    closeButton.setBounds (juce::roundToInt (x) + panelWidth - 62, juce::roundToInt (y) + 19, 28, 28);
}

bool PopUpComponent::hitTest (int x, int y)
{
    // Refusing a point here lets JUCE offer the mouse to whatever lies beneath, which is how
    // clicks pass through. The left and top edges count as inside, the right and bottom ones do
    // not.
    if (!passThroughOutside)
        return true;

    const auto px = (float) x, py = (float) y;
    return px >= panelBounds.getX() && py >= panelBounds.getY() && px < panelBounds.getRight()
           && py < panelBounds.getBottom();
}

void PopUpComponent::mouseDown (const juce::MouseEvent& e)
{
    if (panelBounds.contains (e.getEventRelativeTo (this).position))
        return;

    if (!passThroughOutside)
        setVisible (false);
}

void PopUpComponent::paint (juce::Graphics& g)
{
    const auto& p = panelBounds;
    const auto& c = contentBounds;

    g.fillAll (Colours::blackAt (0.2f));
    g.setColour (Colours::popUpBackground);
    g.fillRoundedRectangle (p, 12.0f);
    g.setColour (Colours::blackAt (0.8f));
    g.drawRoundedRectangle (p.getX() + 1.0f, p.getY() + 1.0f, juce::jmax (0.0f, p.getWidth() - 2.0f),
                            juce::jmax (0.0f, p.getHeight() - 2.0f), 12.0f, 1.0f);
    g.setColour (Colours::whiteAt (0.25f));
    g.drawRoundedRectangle (p.getX() + 2.0f, p.getY() + 2.0f, juce::jmax (0.0f, p.getWidth() - 4.0f),
                            juce::jmax (0.0f, p.getHeight() - 4.0f), 12.0f, 1.0f);

    g.setColour (Colours::controlBackground);
    g.fillRoundedRectangle (c, 12.0f);
    g.setColour (Colours::blackAt (0.8f));
    g.drawRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, juce::jmax (0.0f, c.getWidth() - 1.0f),
                            juce::jmax (0.0f, c.getHeight() - 1.0f), 12.0f, 1.0f);
}

void PopUpComponent::paintOverChildren (juce::Graphics& g)
{
    const auto& c = contentBounds;
    g.setColour (Colours::whiteAt (0.05f));
    g.drawRoundedRectangle (c.getX() + 1.5f, c.getY() + 1.5f, juce::jmax (0.0f, c.getWidth() - 3.0f),
                            juce::jmax (0.0f, c.getHeight() - 3.0f), 12.0f, 1.0f);

    // Children that reach into the content's corners are cut to its rounded shape.
    juce::Path mask;
    // With even-odd filling, a point inside both shapes is crossed twice and stays clear, so just
    // the frame between the rectangle and the rounded shape is painted. Non-zero winding could
    // fill the content too. The frame has the panel's colour, so it blends into the panel around
    // it.
    mask.addRectangle (c.expanded (5.0f));
    mask.addRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, juce::jmax (0.0f, c.getWidth() - 1.0f),
                              juce::jmax (0.0f, c.getHeight() - 1.0f), 14.0f);
    mask.setUsingNonZeroWinding (false);
    g.setColour (Colours::popUpBackground);
    g.fillPath (mask);
}

} // namespace Quorel::UI::Components
