/*
 * Draws one text entry and, for an entry that is not a leaf, an arrow in the highlight colour.
 */
#include "ui/lists/TextListRow.h"

#include "ui/lists/TextList.h"

namespace Quorel::UI::Components
{

TextListRow::TextListRow (TextList& owner) :
    ListRow<TextListEntry> (owner), textList (owner), chevron (owner.getChevron().createCopy())
{
    // Only this row's copy is recoloured, and just once, so the list's own drawing stays white.
    chevron->replaceColour (juce::Colours::white, findColour (ListColourIds::highlightedText));
}

juce::Rectangle<float> TextListRow::getChevronArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    // In a row 200 wide and 44 high the arrow spans x 173 to 179, with 16.5 above and below it.
    return {bounds.getRight() - 27.0f, bounds.getY() + 16.5f, 6.0f, 11.0f};
}

bool TextListRow::isChevronShown() const { return isEnabled() && (isSelected() || isMouseOverRow()) && !entry.isLeaf; }

void TextListRow::paint (juce::Graphics& g)
{
    paintTextRow (g, textList.showLabel ? entry.label : entry.secondaryLabel, textList.dimUnselected, 0);

    if (isChevronShown())
        chevron->drawWithin (g, getChevronArea(), juce::RectanglePlacement::fillDestination, 1.0f);
}

} // namespace Quorel::UI::Components
