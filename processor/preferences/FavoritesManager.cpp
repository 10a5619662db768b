/*
 * Mirrors one category of the preferences tree in a set of ids that can be queried without
 * touching the tree. Edits go one way: toggleFavorite changes the tree, the tree's callbacks
 * update the set, and notify then tells the listeners. Two locks are involved, the one of the
 * preferences for the tree and the manager's own for the set. A replaced tree leads to a full
 * reload on the message thread.
 */
#include "processor/preferences/FavoritesManager.h"

#include "processor/preferences/LegacyMotionFavoriteAlias.h"
#include "processor/preferences/PreferenceKeys.h"

#include <algorithm>

// Listens before the first load, so that no change falls between the two. The load is silent
// because no listener can have been added yet.
FavoritesManager::FavoritesManager (Quorel::Preferences& preferencesToUse, const juce::String& categoryName) :
    preferences (preferencesToUse), category (categoryName)
{
    {
        const juce::ScopedWriteLock preferencesLock (preferences.getLock());
        preferences.getTree().addListener (this);
    }

    reload (false);
}

FavoritesManager::~FavoritesManager()
{
    {
        // The poll replaces the tree under this lock, so no redirect can be under way here.
        const juce::ScopedWriteLock preferencesLock (preferences.getLock());
        preferences.getTree().removeListener (this);
    }

    // Makes reloads still queued by valueTreeRedirected find a null reference and do nothing.
    masterReference.clear();
}

bool FavoritesManager::isCategoryNode (const juce::ValueTree& node) const
{
    // The parent check rules out a node of the same type deeper in the tree.
    return node.hasType (juce::Identifier (category)) && node.getParent() == preferences.getTree();
}

juce::ValueTree FavoritesManager::getOrCreateCategoryNode()
{
    // Needs the write lock even for a lookup, since a missing node is added.
    const juce::ScopedWriteLock preferencesLock (preferences.getLock());
    return preferences.getTree().getOrCreateChildWithName (juce::Identifier (category), nullptr);
}

bool FavoritesManager::isFavorite (const juce::String& id) const
{
    const juce::ScopedReadLock readLock (lock);
    return ids.count (id) > 0;
}

std::unordered_set<juce::String> FavoritesManager::getFavorites() const
{
    const juce::ScopedReadLock readLock (lock);
    return ids;
}

void FavoritesManager::toggleFavorite (const juce::String& id, const juce::var& data, bool add)
{
    // An id becomes the type of a tree node, which cannot be empty.
    if (id.isEmpty())
        return;

    // Held until the end, so the tree callbacks, and through them the listeners, run inside this
    // lock.
    const juce::ScopedWriteLock preferencesLock (preferences.getLock());
    auto node = preferences.getTree().getOrCreateChildWithName (juce::Identifier (category), nullptr);
    const juce::Identifier type (id);

    if (add)
    {
        // Adding an id that is already present only replaces its payload; no child is added, so
        // the listeners hear nothing.
        node.getOrCreateChildWithName (type, nullptr).setProperty (Quorel::PreferenceKeys::favoriteData, data, nullptr);
        return;
    }

    if (const auto child = node.getChildWithName (type); child.isValid())
        node.removeChild (child, nullptr);
}

void FavoritesManager::addListener (FavoritesListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void FavoritesManager::removeListener (FavoritesListener* listener) { listeners.removeFirstMatchingValue (listener); }

void FavoritesManager::notify (const juce::String& id, bool isFavorite)
{
    // A listener removed by an earlier one during this walk is skipped.
    const auto current = listeners;
    // Walks a copy, so listeners may add or remove others meanwhile; one added now is first told
    // of the next change.
    for (auto* listener : current)
        if (listeners.contains (listener))
            listener->favoriteChanged (id, isFavorite);
}

void FavoritesManager::reload (bool shouldNotify)
{
    juce::StringArray current;
    {
        // Fetched before the read lock is taken, because creating the node needs the write lock.
        // The names are copied so that this lock is released before listeners are told.
        const auto node = getOrCreateCategoryNode();
        const juce::ScopedReadLock preferencesLock (preferences.getLock());
        for (const auto& child : node)
            current.add (child.getType().toString());
    }

    if (!ids.empty())
    {
        const juce::ScopedWriteLock writeLock (lock);

        if (shouldNotify)
            for (const auto& id : ids)
                notify (id, false);

        ids.clear();
    }

    for (const auto& id : current)
    {
        {
            // Locked for the insertion only: when a listener hears of an id, the set already holds
            // it, but not yet the ids that follow.
            const juce::ScopedWriteLock writeLock (lock);
            ids.insert (id);
        }

        if (shouldNotify)
            notify (id, true);
    }
}

void FavoritesManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (!isCategoryNode (parent))
        return;

    const auto id = child.getType().toString();
    {
        const juce::ScopedWriteLock writeLock (lock);
        ids.insert (id);
    }
    notify (id, true);
}

void FavoritesManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (!isCategoryNode (parent))
        return;

    const auto id = child.getType().toString();
    {
        const juce::ScopedWriteLock writeLock (lock);
        ids.erase (id);
    }
    notify (id, false);
}

void FavoritesManager::valueTreeRedirected (juce::ValueTree&)
{
    // Reloads of the preferences file arrive on the file watcher thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        reload (true);
        return;
    }

    // Captures a copy of the weak reference instead of this, as the manager may be destroyed
    // before the message thread gets here.
    juce::MessageManager::callAsync (
        [weak = weakThis]
        {
            if (auto* manager = weak.get())
                manager->reload (true);
        });
}

int FavoritesManager::applyLegacyMotionFavoriteAliases (const Quorel::Core::Data::ExpressionSets& patternLibrary)
{
    const auto aliases = Quorel::UI::Layout::getLegacyMotionFavoriteAliases (patternLibrary);
    int converted = 0;

    // Iterates over a copy, because toggleFavorite changes the set through the tree callbacks.
    for (const auto& id : getFavorites())
    {
        // If several aliases share a legacy id, the first in the list wins.
        const auto alias =
            std::find_if (aliases.begin(), aliases.end(), [&id] (const auto& a) { return a.legacyId == id; });

        // The set is asked again because a listener told of an earlier replacement may have
        // removed this id.
        if (alias == aliases.end() || id.isEmpty() || id == alias->currentId || !isFavorite (id))
            continue;

        // The new id goes in before the old one is removed; if it is already a favourite, its
        // payload is left alone and the old id still counts as converted.
        if (!isFavorite (alias->currentId))
            toggleFavorite (alias->currentId, {}, true);

        toggleFavorite (id, {}, false);
        ++converted;
    }

    return converted;
}
