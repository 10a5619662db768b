#pragma once

#include "processor/preferences/FavoritesManager.h"
#include "ui/lists/ListRow.h"
#include "ui/lists/TextFavoriteListEntry.h"
#include "ui/widgets/LinkedFavouritesToggle.h"

#include <memory>

namespace Quorel::UI::Components
{

/** A row of a TextFavoriteList; a leaf shows the heart of its label while the row is on screen. */
class TextFavoriteListRow : public ListRow<TextFavoriteListEntry>
{
public:
    static constexpr int heartSpace = 48;

    TextFavoriteListRow (juce::Component& list, const bool& showLabel, FavoritesManager& favourites);
    ~TextFavoriteListRow() override;

    /** An entry with the label shown already is ignored. */
    void setEntry (const TextFavoriteListEntry& newEntry) override;
    void setShownInViewport (bool shown) override;

    /** The heart while it exists, else null. */
    LinkedFavouritesToggle* getHeart() const noexcept { return heart.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void placeHeart();

    const bool& showLabel;
    FavoritesManager& favourites;
    std::unique_ptr<LinkedFavouritesToggle> heart;
    bool hasHeart = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFavoriteListRow)
};

} // namespace Quorel::UI::Components
