#pragma once

#include "processor/preferences/Preferences.h"

#include <juce_events/juce_events.h>

#include <unordered_set>

namespace Quorel::Core::Data
{
class ExpressionSets;
}

/** One kind of favourites (presets, motions, plug-ins or chord sets), kept as a child of the
    shared preferences tree so that every instance shows the same favourites.

    The id set mirrors the category node: it follows every added or removed child, and every
    reload of the preferences file (reported as removal of all, then addition of all).
*/
class FavoritesManager : public juce::ValueTree::Listener
{
public:
    /** Told when an id became or stopped being a favourite. Listeners remove themselves before
        they are destroyed. */
    class FavoritesListener
    {
    public:
        virtual void favoriteChanged (const juce::String& id, bool isFavorite) = 0;

    protected:
        ~FavoritesListener() = default;
    };

    FavoritesManager (Quorel::Preferences& preferences, const juce::String& category);
    ~FavoritesManager() override;

    const juce::String& getCategory() const noexcept { return category; }

    bool isFavorite (const juce::String& id) const;

    /** Adds (with its payload) or removes a favourite in the preferences tree; the set and the
        listeners follow through the tree's notifications. Empty ids are ignored. */
    void toggleFavorite (const juce::String& id, const juce::var& data, bool add);

    std::unordered_set<juce::String> getFavorites() const;

    void addListener (FavoritesListener* listener);
    void removeListener (FavoritesListener* listener);

    /** Rebuilds the set from the tree, telling the listeners when asked to. Message thread. */
    void reload (bool notify);

    /** Replaces favourites saved under the old motion names by their current ids; returns how
        many were replaced. */
    int applyLegacyMotionFavoriteAliases (const Quorel::Core::Data::ExpressionSets& patternLibrary);

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    bool isCategoryNode (const juce::ValueTree& node) const;
    juce::ValueTree getOrCreateCategoryNode();
    void notify (const juce::String& id, bool isFavorite);

    Quorel::Preferences& preferences;
    const juce::String category;
    juce::ReadWriteLock lock;
    std::unordered_set<juce::String> ids;
    juce::Array<FavoritesListener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FavoritesManager)
    const juce::WeakReference<FavoritesManager> weakThis {this};

    JUCE_DECLARE_NON_COPYABLE (FavoritesManager)
};
