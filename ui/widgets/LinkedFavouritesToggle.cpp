/*
 * Mirrors one id's favourite state in both directions: clicks go to the manager, and its
 * notifications set the heart silently, so they cannot trigger another click.
 */
#include "ui/widgets/LinkedFavouritesToggle.h"

namespace Quorel::UI::Components
{

LinkedFavouritesToggle::LinkedFavouritesToggle (const juce::String& id, FavoritesManager& favourites) :
    manager (favourites), favouriteId (id)
{
    juce::Component::setName (favouriteId);
    setToggleState (manager.isFavorite (favouriteId), juce::dontSendNotification);
    manager.addListener (this);

    // The framework has flipped the state before onClick runs.
    onClick = [this] { manager.toggleFavorite (favouriteId, juce::var(), getToggleState()); };
}

LinkedFavouritesToggle::~LinkedFavouritesToggle() { manager.removeListener (this); }

void LinkedFavouritesToggle::setName (const juce::String& newId)
{
    // Qualified, because a plain setName() would call this override again without end.
    juce::Component::setName (newId);
    favouriteId = newId;
    // The new id may have a different state from the old one.
    setToggleState (manager.isFavorite (favouriteId), juce::dontSendNotification);
}

void LinkedFavouritesToggle::favoriteChanged (const juce::String& id, bool isFavorite)
{
    if (id == favouriteId)
        setToggleState (isFavorite, juce::dontSendNotification);
}

} // namespace Quorel::UI::Components
