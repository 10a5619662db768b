#pragma once

#include "processor/preferences/FavoritesManager.h"
#include "ui/widgets/FavouritesToggle.h"

namespace Quorel::UI::Components
{

/** A heart kept in step with one id of a favourites list. Its component name is the id;
    renaming it binds it to another id. Destroy it before its manager. */
class LinkedFavouritesToggle : public FavouritesToggle, private FavoritesManager::FavoritesListener
{
public:
    LinkedFavouritesToggle (const juce::String& favouriteId, FavoritesManager& manager);
    ~LinkedFavouritesToggle() override;

    void setName (const juce::String& newId) override;

    const juce::String& getFavouriteId() const noexcept { return favouriteId; }

private:
    void favoriteChanged (const juce::String& id, bool isFavorite) override;

    FavoritesManager& manager;
    juce::String favouriteId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkedFavouritesToggle)
};

} // namespace Quorel::UI::Components
