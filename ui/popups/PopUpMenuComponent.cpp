/*
 * Shows a column of equally high text rows and reports the one pressed. refreshItems fetches the
 * texts from itemsProvider and rebuilds the row rectangles, which hit testing, presses and
 * painting then share. Hover and selection are row indices, with -1 for none, and the paint pass
 * turns them into colours. Whoever changes items must lay the rows out again, because paint uses
 * the index of a rectangle to look up its text.
 */
#include "ui/popups/PopUpMenuComponent.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

PopUpMenuComponent::PopUpMenuComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), chevron (Style::Artwork::menuSubMenuArrow())
{
    setRepaintsOnMouseActivity (true);
}

PopUpMenuComponent::~PopUpMenuComponent() = default;

void PopUpMenuComponent::refreshItems()
{
    // Old indices could point at different texts after the refresh. The selection is dropped
    // without calling onItemSelected, and without a provider the present items stay.
    hoveredIndex = -1;
    selectedIndex = -1;

    if (itemsProvider)
        items = itemsProvider();

    layOutItems();
    repaint();
}

void PopUpMenuComponent::setSelectedIndex (int index, bool notify)
{
    // The index is not checked against the items: -1, or one past the last row, simply highlights
    // nothing.
    selectedIndex = index;
    repaint();

    if (notify && onItemSelected)
        onItemSelected (index);
}

void PopUpMenuComponent::layOutItems()
{
    itemBounds.clear();

    for (int i = 0; i < items.size(); ++i)
        itemBounds.emplace_back (0.0f, itemHeight * (float) i, (float) getWidth(), itemHeight);
}

void PopUpMenuComponent::resized() { layOutItems(); }

int PopUpMenuComponent::itemAt (juce::Point<float> position) const
{
    // Rectangles exclude their bottom edge, so a point at exactly y = itemHeight belongs to row 1,
    // not row 0.
    for (size_t i = 0; i < itemBounds.size(); ++i)
        if (itemBounds[i].contains (position))
            return (int) i;

    return -1;
}

bool PopUpMenuComponent::hitTest (int x, int y)
{
    const int index = itemAt ({(float) x, (float) y});

    // Hover is tracked here because JUCE hit-tests as the mouse moves. A point on no row leaves
    // the hover as it was, and mouseExit clears it.
    if (index >= 0 && index != hoveredIndex)
    {
        hoveredIndex = index;
        repaint();
    }

    return getLocalBounds().contains (x, y);
}

void PopUpMenuComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void PopUpMenuComponent::mouseDown (const juce::MouseEvent& e)
{
    const int index = itemAt (e.getEventRelativeTo (this).position);

    if (index < 0 || isLocked)
        return;

    // Stored before the callback runs, so the callback may refresh the items or select another row
    // without being overwritten here. Pressing the selected row again calls it again.
    selectedIndex = index;
    repaint();

    if (onItemSelected)
        onItemSelected (index);
}

juce::Rectangle<float> PopUpMenuComponent::textArea (juce::Rectangle<float> item)
{
    // The chevron's space is kept free even when no chevron is shown. A row too narrow for both
    // margins gets a text width of 0, not a negative one.
    return {item.getX() + 20.0f, item.getY(),
            juce::jmax (0.0f, juce::jmax (0.0f, item.getWidth() - 20.0f) - chevronSpace), item.getHeight()};
}

void PopUpMenuComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (showChevron)
    {
        g.setColour (Colours::blackAt (0.15f));
        g.fillRect (bounds.getRight() - 1.0f, bounds.getY(), 1.0f, bounds.getHeight());
    }

    g.setFont (Style::getInterRegularTypeface().withPointHeight (12.0f));

    for (size_t i = 0; i < itemBounds.size(); ++i)
    {
        const auto& item = itemBounds[i];
        const int index = (int) i;
        const bool selected = index == selectedIndex;
        // A locked menu still records the hovered row but does not paint it, while its selected
        // row keeps the accent.
        const bool hovered = index == hoveredIndex && !isLocked;

        auto background = juce::Colours::transparentBlack;
        if (selected)
            background = Colours::accent;
        else if (hovered)
            background = Colours::accent.withAlpha (0.75f);

        g.setColour (background);
        g.fillRect (item.getX() + 1.0f, item.getY() + 1.0f, juce::jmax (0.0f, item.getWidth() - 2.0f),
                    juce::jmax (0.0f, item.getHeight() - 2.0f));
        g.setColour (Colours::blackAt (0.15f));
        g.fillRect (item.getX(), item.getBottom() - 1.0f, item.getWidth(), 1.0f);

        if (selected || hovered)
            g.setColour (Colours::blackAt (0.9f));
        else
            g.setColour (isLocked ? Colours::whiteAt (0.2f) : Colours::whiteAt (0.75f));

        g.drawText (items[index], textArea (item), juce::Justification::centredLeft, true);

        if (selected && showChevron)
        {
            // replaceColour changes the drawable itself, so a copy is recoloured and the original
            // stays white for the next paint.
            auto copy = chevron->createCopy();
            copy->replaceColour (juce::Colours::white, Colours::blackAt (0.9f));
            copy->drawWithin (g, {item.getRight() - 27.0f, item.getY() + 16.5f, 6.0f, 11.0f},
                              juce::RectanglePlacement::fillDestination, 1.0f);
        }
    }
}

} // namespace Quorel::UI::Components
