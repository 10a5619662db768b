#pragma once

#include "processor/preferences/FavoritesManager.h"
#include "processor/presets/PresetManager.h"
#include "ui/controls/SearchTextEditor.h"
#include "ui/lists/TextFavoriteList.h"
#include "ui/lists/TextList.h"
#include "ui/popups/FileDialog.h"
#include "ui/popups/MessageDialog.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/presets/MainPresetsFinalEntry.h"
#include "ui/widgets/HelpButton.h"

namespace Quorel::UI::Layout
{

/** The preset browser: all, favourite, user or one factory category's presets on the left, their
    presets on the right, a search over the labels, loading with one click, and the import of a
    preset file into the user presets. Files are read and written only through the preset manager. */
class MainPresetsPopUpComponent : public Components::PopUpComponent,
                                  private juce::TextEditor::Listener,
                                  private Plugin::PresetManager::PresetManagerListener,
                                  private FavoritesManager::FavoritesListener
{
public:
    enum BaseMenu
    {
        All = 0,
        Favourites = 1,
        User = 2,
        Import = 3,
        Category = 4
    };

    static constexpr int menuWidth = 256;
    static constexpr const char* importTitle = "Import User Preset";

    explicit MainPresetsPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~MainPresetsPopUpComponent() override;

    /** Shows the presets of a menu in the preset list. */
    void selectBaseMenu (BaseMenu menu);
    void showFavoritesList();
    void showFinalSelectionList();
    void showSearchList();

    /** Asks for a preset file and imports it into the user presets. */
    void importUserPreset();

    int getCurrentMenu() const noexcept { return currentMenu; }
    Components::TextList& getMenuList() noexcept { return menuList; }
    Components::TextFavoriteList& getPresetList() noexcept { return presetList; }
    Components::SearchTextEditor& getSearchField() noexcept { return searchField; }
    juce::Button& getImportButton() noexcept { return importButton; }
    UI::Utility::FileDialog& getFileDialog() noexcept { return fileDialog; }
    UI::Utility::MessageDialog& getMessageDialog() noexcept { return messageDialog; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    void fillBaseMenuList();
    void rebuildPresetEntries();
    void hidePresetList();
    void loadEntry (const Plugin::PresetManager::Preset& preset);
    void runSearch();
    void selectMenuRow (int row);
    void stageImport (const juce::URL& chosen);
    void finishImport (const juce::File& staging, const juce::String& fileName, bool replace);
    void offerToLoad (const juce::File& imported);
    void warn (const juce::String& message);
    static const MainPresetsFinalEntry* finalEntryOf (const Components::TextFavoriteListEntry& entry);

    void textEditorTextChanged (juce::TextEditor&) override { runSearch(); }
    void textEditorReturnKeyPressed (juce::TextEditor&) override { runSearch(); }
    void presetChanged (const Plugin::PresetManager::Preset&) override { visibilityChanged(); }
    void presetListChanged() override { visibilityChanged(); }
    void favoriteChanged (const juce::String&, bool) override {}

    const juce::StringArray menuNames {"All", "Favourites", "User", "Import"};
    Plugin::PresetManager& presetManager;
    Components::SearchTextEditor searchField {"Search..."};
    Components::TextList menuList;
    Components::TextFavoriteList presetList;
    std::vector<Components::TextFavoriteListEntry> presetEntries;
    bool suppressLoading = false;
    Components::HelpButton importButton {"Import Preset"};
    UI::Utility::FileDialog fileDialog;
    UI::Utility::MessageDialog messageDialog;
    int currentMenu = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainPresetsPopUpComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPresetsPopUpComponent)
};

} // namespace Quorel::UI::Layout
