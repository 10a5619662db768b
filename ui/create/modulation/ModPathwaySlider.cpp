/*
 * Shows the current page and the page count, with arrows to step between pages. The shown page
 * counts from 1 and the Create state's from 0, so writes subtract one and the notification adds it
 * back. The page count comes from the state's notification.
 */
#include "ui/create/modulation/ModPathwaySlider.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/create/modulation/ToolCaption.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{
namespace
{
// The arrows are half their artwork's size, upright.
IconImages arrowImages (const juce::Image& image) { return {11, 7, image, image}; }
} // namespace

ModPathwaySlider::ModPathwaySlider (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), createObserver (this, &processorToUse.getCreate()),
    background (Style::Artwork::textSliderPill()), previousButton (arrowImages (Style::Artwork::arrowLeft())),
    nextButton (arrowImages (Style::Artwork::arrowRight()))
{
    addAndMakeVisible (previousButton);
    previousButton.onClick = [this] { showPreviousPage(); };
    addAndMakeVisible (nextButton);
    nextButton.onClick = [this] { showNextPage(); };
}

ModPathwaySlider::~ModPathwaySlider() = default;

void ModPathwaySlider::showPreviousPage()
{
    // Stops on the first page, and also at 0, the value held when there are no pages.
    if (currentPage < 2)
        return;
    --currentPage;
    // Stepping back from page 3 leaves 2 here and sends 1, which the notification handler would
    // turn into 2 again.
    processor.getCreate().setSelectedModPathwayPage (currentPage - 1);
}

void ModPathwaySlider::showNextPage()
{
    // Without pages both values are 0, so this stops that case too.
    if (currentPage == pageCount)
        return;
    ++currentPage;
    processor.getCreate().setSelectedModPathwayPage (currentPage - 1);
}

void ModPathwaySlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // A double click returns to the first page, which needs at least two pages to mean anything.
    if (pageCount <= 1)
        return;
    currentPage = 1;
    processor.getCreate().setSelectedModPathwayPage (0);
}

void ModPathwaySlider::numModPathwayPagesChanged (int count)
{
    // None or one page settles the current page as well, and a negative count is shown as "0 / 0".
    // With more pages the current one is left alone.
    if (count < 1)
        currentPage = pageCount = 0;
    else if (count == 1)
        currentPage = pageCount = 1;
    else
        pageCount = count;
    repaint();
}

void ModPathwaySlider::selectedModPathwayPageChanged (int page)
{
    currentPage = page + 1;
    repaint();
}

juce::String ModPathwaySlider::getText() const { return juce::String (currentPage) + " / " + juce::String (pageCount); }

void ModPathwaySlider::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    g.setColour (toolCaptionColour (false));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, false);
}

void ModPathwaySlider::resized()
{
    const auto bounds = getLocalBounds();
    // The left arrow gets its space first: a width of 40 leaves 28 and 12, and the 4 pixel margins
    // make the buttons 24 and 8 wide. The clamps keep widths from going negative in a very narrow
    // slider.
    const int left = std::min (bounds.getWidth(), 28);
    const int right = std::min (bounds.getWidth() - left, 28);
    previousButton.setBounds (bounds.getX() + 4, bounds.getY(), std::max (0, left - 4), bounds.getHeight());
    nextButton.setBounds (bounds.getRight() - right, bounds.getY(), std::max (0, right - 4), bounds.getHeight());
}

} // namespace Quorel::UI::Components
