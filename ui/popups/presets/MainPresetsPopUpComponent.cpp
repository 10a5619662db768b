/*
 * Runs the presets pop-up: the menu picks a filter for a single preset list, and choosing a preset
 * there loads it and hides the pop-up. A menu choice goes through selectBaseMenu, which empties
 * the list and lets one of the show functions install its filter. The entries are shared by all
 * menus, so switching menus changes the filter and not the data. An import passes from the chosen
 * file to a checked temporary copy, then to finishImport and an offer to load it. Dialog answers
 * arrive through weak references, as the pop-up may be gone by then.
 */
#include "ui/popups/presets/MainPresetsPopUpComponent.h"

#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
#include "theory/content/ChildFile.h"
#include "theory/content/UntrustedValueTree.h"

#include <limits>

namespace Quorel::UI::Layout
{
namespace
{
const juce::String presetExtension (Plugin::PluginAudioProcessor::presetExtension);
const juce::String userCategory (Plugin::PresetManager::userCategory);

int menuOf (const Components::TextListEntry& entry)
{
    // The pointer form of any_cast gives null for a payload of another type instead of throwing.
    // The resulting -1 matches no case in selectBaseMenu, so the list stays hidden.
    const auto* menu = std::any_cast<int> (&entry.data);
    return menu != nullptr ? *menu : -1;
}

/** Whether the file holds a whole state of this plug-in: the header of every state blob and preset
    file, then a readable tree of the state's type. */
bool holdsPresetState (const juce::File& file)
{
    constexpr auto headerSize = Plugin::PluginAudioProcessor::stateHeaderSize;
    juce::MemoryBlock data;

    // The order matters: the size test ensures that memcmp has a full header to compare and that
    // at least one byte follows it for the tree. The upper bound is tested before the whole file
    // is read into memory.
    if (file.getSize() <= (juce::int64) headerSize || file.getSize() > std::numeric_limits<int>::max()
        || !file.loadFileAsData (data)
        || std::memcmp (data.getData(), Plugin::PluginAudioProcessor::stateHeader, headerSize) != 0)
        return false;

    const auto tree =
        Core::Data::UntrustedValueTree::read (static_cast<const char*> (data.getData()) + headerSize,
                                              data.getSize() - headerSize, "Imported preset " + file.getFileName());
    return tree.isValid() && tree.hasType (Plugin::PluginAudioProcessor::stateTreeType);
}
} // namespace

MainPresetsPopUpComponent::MainPresetsPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), presetManager (*processorToUse.getPresetManager()), menuList (processorToUse),
    presetList (processorToUse, *processorToUse.getFavoritesPresets())
{
    setPanelSize (800, 538);
    setTitle ("Main Presets");
    presetManager.addListener (this);

    addAndMakeVisible (menuList);
    menuList.setShowScrollbarsOnHover (false);
    const auto showMenuOf = [this] (std::optional<Components::TextListEntry> entry)
    {
        if (entry)
            selectBaseMenu ((BaseMenu) menuOf (*entry));
    };
    // Both callbacks are set so that a click on the row already selected also applies its menu
    // again, which clears the search.
    menuList.onSelectionChanged = showMenuOf;
    menuList.onSelectedRowClicked = showMenuOf;
    fillBaseMenuList();

    addChildComponent (presetList);
    presetList.onSelectionChanged = [this] (std::optional<Components::TextFavoriteListEntry> entry)
    {
        // Clearing the selection arrives here without an entry and loads nothing. suppressLoading
        // is set while visibilityChanged marks the current preset, which must not load it a second
        // time.
        if (suppressLoading || !entry)
            return;

        if (const auto* final = finalEntryOf (*entry))
            loadEntry (final->preset);
    };

    addChildComponent (importButton);
    importButton.onClick = [this] { importUserPreset(); };
    rebuildPresetEntries();

    addAndMakeVisible (searchField);
    searchField.addListener (this);
    processor.getFavoritesPresets()->addListener (this);

    visibilityChanged();
    visibilityChanged();
}

MainPresetsPopUpComponent::~MainPresetsPopUpComponent()
{
    // The favourites and the preset manager are reached through the processor and hold this object
    // as a listener, so it has to leave them before it is destroyed.
    processor.getFavoritesPresets()->removeListener (this);
    searchField.removeListener (this);
    presetManager.removeListener (this);
    fileDialog.release();
}

const MainPresetsFinalEntry* MainPresetsPopUpComponent::finalEntryOf (const Components::TextFavoriteListEntry& entry)
{
    return std::any_cast<MainPresetsFinalEntry> (&entry.data);
}

void MainPresetsPopUpComponent::fillBaseMenuList()
{
    std::vector<Components::TextListEntry> entries;

    // The fixed menus come first and in enum order, because a menu value such as User is also used
    // as a row number by visibilityChanged and finishImport.
    for (int menu = All; menu <= Import; ++menu)
        entries.push_back ({menuNames[menu], {}, menu, true});

    // Category rows all carry the same Category value, so only their label tells them apart. The
    // user category is left out because the User menu already covers it.
    for (const auto& category : presetManager.getCategories())
        if (category != userCategory)
            entries.push_back ({category, {}, (int) Category, true});

    menuList.setEntries (std::move (entries));
}

void MainPresetsPopUpComponent::rebuildPresetEntries()
{
    presetEntries.clear();

    // Each entry's label is also the key that showFavoritesList looks up in the favourites, so
    // changing how labels are built would detach stored favourites.
    for (const auto& preset : presetManager.getPresetsOfCategory ({}))
        presetEntries.push_back (
            {MainPresetsFinalEntry::labelOf (preset), preset.getName(), MainPresetsFinalEntry {preset, true}, true});

    presetList.setEntries (presetEntries);
}

void MainPresetsPopUpComponent::hidePresetList()
{
    presetList.setVisible (false);
    importButton.setVisible (false);
    // Rejects every entry until a show function installs its own filter. Import installs none, so
    // its list stays empty.
    presetList.setFilter ([] (const Components::TextFavoriteListEntry&) { return false; });
}

void MainPresetsPopUpComponent::selectBaseMenu (BaseMenu menu)
{
    currentMenu = menu;
    // The selection and the old search go before the new filter is installed, so neither carries
    // over from one menu to the next.
    presetList.selectRow (-1, false);
    hidePresetList();

    searchField.setText ({}, false);
    searchField.setEnabled (menu != Import);
    presetList.setSearchText ({});

    switch (menu)
    {
        case All:
            showSearchList();
            break;
        case Favourites:
            showFavoritesList();
            break;
        case User:
        case Category:
            showFinalSelectionList();
            break;
        case Import:
            importButton.setVisible (true);
            presetList.refresh();
            break;
    }
}

void MainPresetsPopUpComponent::showFavoritesList()
{
    auto& favourites = *processor.getFavoritesPresets();
    presetList.showLabel = true;
    // The filter is kept by the list after this function returns and holds the favourites by
    // reference, so they must live as long as the filter does. Membership is looked up whenever
    // the filter runs, not fixed here.
    presetList.setFilter (
        [&favourites] (const Components::TextFavoriteListEntry& entry)
        {
            const auto* final = finalEntryOf (entry);
            return final != nullptr && final->selectable && favourites.isFavorite (entry.label);
        });
    presetList.setVisible (true);
    presetList.refresh();
}

void MainPresetsPopUpComponent::showFinalSelectionList()
{
    juce::String category = userCategory;

    if (currentMenu == Category)
    {
        // The row index refers to the shown entries, not to all of them. Without a valid row the
        // category is empty, and only presets that have no category match.
        const int row = menuList.getListBox().getSelectedRow();
        const auto& shown = menuList.getShownEntries();
        category = row >= 0 && row < (int) shown.size() ? shown[(size_t) row].label : juce::String();
    }

    presetList.showLabel = false;
    presetList.setFilter (
        [category] (const Components::TextFavoriteListEntry& entry)
        {
            const auto* final = finalEntryOf (entry);
            return final != nullptr && final->preset.getCategory() == category;
        });
    presetList.setVisible (true);
    presetList.refresh();
}

void MainPresetsPopUpComponent::showSearchList()
{
    // Copied into the filter, which therefore keeps the menu it was made for even if currentMenu
    // changes later.
    const int menu = currentMenu;
    presetList.showLabel = true;
    presetList.setFilter (
        [menu] (const Components::TextFavoriteListEntry& entry)
        {
            const auto* final = finalEntryOf (entry);
            if (final == nullptr || !final->selectable)
                return false;
            if (menu == All)
                return true;
            // Under User only user presets pass. Under a category the search widens to all
            // categories except the user's: a user preset gives true == false and is rejected, any
            // other gives false == false and passes.
            return (final->preset.getCategory() == userCategory) == (menu == User);
        });
    presetList.setVisible (true);
    presetList.refresh();
}

void MainPresetsPopUpComponent::runSearch()
{
    if (currentMenu < 0 || currentMenu == Import)
        return;

    const auto text = searchField.getText();
    presetList.setSearchText (text);

    // The filters of these two menus already span all categories, so the search text alone narrows
    // them. User and the categories swap their filter below: a text brings in the search filter,
    // and an emptied field restores the menu's own list.
    if (currentMenu == All || currentMenu == Favourites)
        return;

    if (text.isNotEmpty())
        showSearchList();
    else
        selectBaseMenu ((BaseMenu) currentMenu);
}

void MainPresetsPopUpComponent::loadEntry (const Plugin::PresetManager::Preset& preset)
{
    auto* sync = processor.getSyncManager();

    // An instance that follows a leader first asks, since loading takes it out of Live Sync. The
    // preset is captured by value because the answer can come after this call has ended and the
    // entry it came from has been rebuilt.
    if (sync != nullptr && sync->isFollowing())
    {
        juce::WeakReference<MainPresetsPopUpComponent> self (this);
        messageDialog.show ({juce::MessageBoxIconType::WarningIcon,
                             "Disconnect From Live Sync",
                             "This action will remove this instance from Live Sync - it will no longer follow the "
                             "leader.",
                             {"Ok", "Cancel"}},
                            processor.getActiveEditor(),
                            [self, preset] (int result)
                            {
                                // Only "Ok" gives 1; with any other answer the instance keeps
                                // following and nothing is loaded.
                                if (self == nullptr || result != 1)
                                    return;

                                if (auto* manager = self->processor.getSyncManager())
                                    manager->leaveLiveSync();

                                self->presetManager.loadPreset (preset);
                            });
    }
    else
    {
        presetManager.loadPreset (preset);
    }

    // Hides the pop-up without waiting for the answer to the dialog, which is why the callback
    // cannot count on it still being open.
    setVisible (false);
}

void MainPresetsPopUpComponent::selectMenuRow (int row) { menuList.selectRow (row, true); }

void MainPresetsPopUpComponent::visibilityChanged()
{
    presetList.selectRow (-1, false);

    if (!isVisible())
        return;

    // Entries and menu rows are rebuilt at each showing, before the menu row is selected, so that
    // the lookups below work on current rows.
    rebuildPresetEntries();
    fillBaseMenuList();
    hidePresetList();

    const auto current = presetManager.getCurrentPreset();
    // Row 0 remains the choice when the current preset's category has no row of its own.
    int row = 0;

    if (current.getCategory() == userCategory)
        row = User;
    else
        for (int i = 0; i < (int) menuList.getShownEntries().size(); ++i)
            if (menuList.getShownEntries()[(size_t) i].label == current.getCategory())
            {
                row = i;
                break;
            }

    selectMenuRow (row);

    // Marks the current preset in the list that the chosen menu now shows. The setter puts the
    // flag back when the function ends, so later choices by the user load again.
    const juce::ScopedValueSetter<bool> quiet (suppressLoading, true);
    const auto& shown = presetList.getShownEntries();

    for (int i = 0; i < (int) shown.size(); ++i)
        if (const auto* final = finalEntryOf (shown[(size_t) i]); final != nullptr && final->preset == current)
            presetList.selectRow (i, false);
}

//==============================================================================
void MainPresetsPopUpComponent::warn (const juce::String& message)
{
    messageDialog.warn (importTitle, message, processor.getActiveEditor());
}

void MainPresetsPopUpComponent::importUserPreset()
{
    juce::WeakReference<MainPresetsPopUpComponent> self (this);
    fileDialog.open ({importTitle,
                      {},
                      "*" + presetExtension,
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      this},
                     [self] (const juce::URL& chosen)
                     {
                         if (self != nullptr)
                             self->stageImport (chosen);
                     });
}

void MainPresetsPopUpComponent::stageImport (const juce::URL& chosen)
{
    fileDialog.release();

    // An empty choice ends the import quietly, with no warning.
    if (chosen.isEmpty())
        return;

    if (!chosen.isLocalFile())
        return warn ("The selected preset could not be read.");

    const auto source = chosen.getLocalFile();
    const auto fileName = source.getFileName();

    if (!fileName.endsWithIgnoreCase (presetExtension))
        return warn ("Choose a " + presetExtension + " User Preset file.");

    auto input = source.createInputStream();

    if (input == nullptr)
        return warn ("The selected preset could not be opened.");

    // A name that could lead out of the temporary folder ("~x") is staged under a plain one.
    const auto temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto staging = Core::Data::ChildFile::nonexistent (temporaryFolder, source.getFileNameWithoutExtension(),
                                                       presetExtension, true);
    if (staging == juce::File())
        staging = Core::Data::ChildFile::nonexistent (temporaryFolder, "Preset", presetExtension, true);
    {
        // The inner block closes the stream before the copy is measured and read back below.
        juce::FileOutputStream output (staging, 32768);

        if (!output.openedOk())
            return warn ("The selected preset could not be staged for import.");

        // A count of -1 copies up to the end of the source.
        output.writeFromInputStream (*input, -1);
        output.flush();
    }

    // An empty, damaged or foreign file is never copied into the user presets.
    if (!staging.existsAsFile() || staging.getSize() == 0 || !holdsPresetState (staging))
    {
        staging.deleteFile();
        return warn ("The selected preset was empty or could not be imported.");
    }

    const auto existing = Core::Data::ChildFile::of (presetManager.getUserPresetFolder(), fileName);

    // With no file of that name there is nothing to ask, and the import goes on at once.
    if (!existing.exists())
        return finishImport (staging, fileName, false);

    juce::WeakReference<MainPresetsPopUpComponent> self (this);
    messageDialog.show ({juce::MessageBoxIconType::WarningIcon,
                         "Preset Already Exists",
                         "A User Preset with this name already exists.",
                         {"Keep Both", "Replace", "Cancel"}},
                        processor.getActiveEditor(),
                        [self, staging, fileName] (int result)
                        {
                            // The answers are 1 for "Keep Both", 2 for "Replace" and 0 for
                            // "Cancel". The staged copy is also deleted when the pop-up is gone,
                            // as nobody else would remove it.
                            if (self != nullptr && result != 0)
                                self->finishImport (staging, fileName, result == 2);
                            else
                                staging.deleteFile();
                        });
}

// Takes over the staged file and deletes it on every way out, whether the import succeeds or not.
void MainPresetsPopUpComponent::finishImport (const juce::File& staging, const juce::String& fileName, bool replace)
{
    if (!fileName.endsWithIgnoreCase (presetExtension))
    {
        staging.deleteFile();
        return warn ("Choose a " + presetExtension + " User Preset file.");
    }

    juce::File imported;
    bool done = false;
    {
        // The block closes the input before the staged file is deleted, because Windows does not
        // delete a file that is open this way.
        juce::FileInputStream input (staging);

        if (!input.openedOk())
        {
            staging.deleteFile();
            return warn ("The selected preset could not be imported.");
        }

        done = presetManager.importPreset (input, fileName, replace ? 1 : 0, imported);
    }

    staging.deleteFile();

    if (!done)
        return warn ("The selected preset was empty or could not be imported.");

    // The rescan comes first so that the rebuilt entries include the new preset; the User row is
    // then selected to show it.
    presetManager.rescanAndUpdate();
    rebuildPresetEntries();
    fillBaseMenuList();
    selectMenuRow (User);
    offerToLoad (imported);
}

void MainPresetsPopUpComponent::offerToLoad (const juce::File& imported)
{
    juce::WeakReference<MainPresetsPopUpComponent> self (this);
    messageDialog.show ({juce::MessageBoxIconType::QuestionIcon,
                         "Load Imported Preset?",
                         "The preset was imported into User Presets.",
                         {"Load", "Not Now"}},
                        processor.getActiveEditor(),
                        [self, imported] (int result)
                        {
                            if (self == nullptr || result != 1)
                                return;

                            // The pop-up stays open if loading fails, and the warning makes clear
                            // that the import itself succeeded.
                            if (self->presetManager.loadPreset (self->presetManager.presetForFile (imported)))
                                self->setVisible (false);
                            else
                                self->warn ("The preset was imported, but it could not be loaded.");
                        });
}

//==============================================================================
void MainPresetsPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto panel = getPanelBounds().toNearestInt();
    const auto content = getContentBounds().toNearestInt();

    searchField.setBounds (panel.getX() + 16, panel.getY() + 19, 182, 28);
    // The menu takes at most the content width and the preset list gets the rest, which shrinks to
    // nothing in a narrow panel but never turns negative.
    menuList.setBounds (content.withWidth (juce::jmin (menuWidth, content.getWidth())));
    presetList.setBounds (content.withTrimmedLeft (juce::jmin (menuWidth, content.getWidth())));
    // Centred vertically: in a content height of 400 the button starts (400 - 32) / 2 = 184 below
    // the top.
    importButton.setBounds (content.getX() + menuWidth + (content.getWidth() - 476) / 2,
                            content.getY() + (content.getHeight() - 32) / 2, 220, 32);
}

void MainPresetsPopUpComponent::paintOverChildren (juce::Graphics& g)
{
    PopUpComponent::paintOverChildren (g);

    if (menuList.isVisible() && !menuList.getAllEntries().empty())
    {
        // The divider lies on the menu's last pixel column, so it has to be drawn after the
        // children or the menu would cover it. An alpha of 38 out of 255 is about 15 percent
        // black.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 38));
        g.fillRect (menuList.getRight() - 1, menuList.getY(), 1, menuList.getHeight());
    }
}

} // namespace Quorel::UI::Layout
