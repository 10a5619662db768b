#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/lists/List.h"
#include "ui/lists/TextFavoriteListRow.h"

namespace Quorel::UI::Components
{

/** A list of text entries with a favourite heart on every final item; hearts exist only for the
    rows on screen. */
class TextFavoriteList : public List<TextFavoriteListRow>
{
public:
    TextFavoriteList (Plugin::PluginAudioProcessor& processor, FavoritesManager& favourites);
    ~TextFavoriteList() override;

    /** Rows show the label when set, the secondary label otherwise. */
    bool showLabel = true;

protected:
    TextFavoriteListRow* createRowComponent() override;
    void beforeRefresh() override;
    void showRowsIn (const juce::Rectangle<int>& visibleArea) override;

private:
    Plugin::PluginAudioProcessor& processor;
    FavoritesManager& favourites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFavoriteList)
};

} // namespace Quorel::UI::Components
