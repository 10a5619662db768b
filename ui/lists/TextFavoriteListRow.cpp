/*
 * Shows one favourites entry as text and creates its heart only while the row is in view. A change
 * of entry removes and remakes the heart, so the heart is built from the label it stands for.
 */
#include "ui/lists/TextFavoriteListRow.h"

namespace Quorel::UI::Components
{

TextFavoriteListRow::TextFavoriteListRow (juce::Component& owner, const bool& showLabelFlag,
                                          FavoritesManager& favouritesToUse) :
    ListRow<TextFavoriteListEntry> (owner),
    showLabel (showLabelFlag), favourites (favouritesToUse)
{
}

TextFavoriteListRow::~TextFavoriteListRow() = default;

void TextFavoriteListRow::setEntry (const TextFavoriteListEntry& newEntry)
{
    if (newEntry.label == entry.label)
        return;

    // Taking the heart away clears hasHeart, so its state is read first; the new heart is then
    // made from the new label.
    const bool hadHeart = hasHeart;
    setShownInViewport (false);
    entry = newEntry;

    if (hadHeart)
        setShownInViewport (true);
}

void TextFavoriteListRow::setShownInViewport (bool shown)
{
    if (shown && entry.isLeaf)
    {
        heart = std::make_unique<LinkedFavouritesToggle> (entry.label, favourites);
        addAndMakeVisible (*heart);
        hasHeart = true;
    }
    else
    {
        heart.reset();
        hasHeart = false;
    }

    placeHeart();
}

void TextFavoriteListRow::placeHeart()
{
    // In a row 300 wide the heart spans 252 to 296, which leaves 4 pixels at the right.
    if (heart != nullptr)
        heart->setBounds (getWidth() - heartSpace, 0, 44, 44);
}

void TextFavoriteListRow::resized() { placeHeart(); }

void TextFavoriteListRow::paint (juce::Graphics& g)
{
    paintTextRow (g, showLabel ? entry.label : entry.secondaryLabel, false, entry.isLeaf ? heartSpace : 0);
}

} // namespace Quorel::UI::Components
