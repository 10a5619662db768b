/*
 * Builds the rows of a favourites list and tells each row whether it meets the visible area, which
 * decides if it holds a heart.
 */
#include "ui/lists/TextFavoriteList.h"

namespace Quorel::UI::Components
{

TextFavoriteList::TextFavoriteList (Plugin::PluginAudioProcessor& processorToUse, FavoritesManager& favouritesToUse) :
    processor (processorToUse), favourites (favouritesToUse)
{
}

TextFavoriteList::~TextFavoriteList() = default;

TextFavoriteListRow* TextFavoriteList::createRowComponent()
{
    // The row keeps a reference to showLabel, so a later change of the flag reaches existing rows.
    return new TextFavoriteListRow (*this, showLabel, favourites);
}

void TextFavoriteList::beforeRefresh()
{
    forEachRowComponent ([] (TextFavoriteListRow& row, int) { row.setShownInViewport (false); });
}

void TextFavoriteList::showRowsIn (const juce::Rectangle<int>& visibleArea)
{
    forEachRowComponent (
        [&] (TextFavoriteListRow& row, int number)
        {
            // Positions are relative to the list box, so visibleArea has to be too; an empty area
            // takes the heart from each row.
            const auto position = listBox.getRowPosition (number, true);
            row.setShownInViewport (!visibleArea.isEmpty() && !position.isEmpty() && position.intersects (visibleArea));
        });
}

} // namespace Quorel::UI::Components
