/*
 * Drives the preset pop-up on a real processor and preset manager and checks what it lists, loads,
 * imports and lays out. The fixture writes preset files, lets the manager scan them and only then
 * builds the pop-up. File choosers and message boxes take scripted answers in order, so a test
 * fills choices and results before it acts and reads the recorded boxes afterwards. Selecting a
 * row stands for a click, and the loads counter together with the manager's current preset tells
 * whether that click loaded anything.
 */
#include "ui/popups/presets/MainPresetsPopUpComponent.h"

#include "playback/sync/SyncManager.h"
#include "processor/presets/PresetManager.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/popups/PopUpTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using UI::Testing::ChooserAnswers;
using UI::Testing::MessageAnswers;

// The bytes c2 b7 are the UTF-8 form of the middle dot, so they go through CharPointer_UTF8; a
// plain char literal given to juce::String is expected to be ASCII. Full labels are built with it,
// as in "Keys · Piano".
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

/** A processor with its own preset folder: user presets "Alpha", "Beta" and "Pad Lab", and the
    factory categories "Keys" ("Piano", "Warm Pad") and "Pads" ("Soft Pad"). Loads are counted by
    the preset manager's hook instead of being run. */
class MainPresetsPopUpComponentTest : public ::testing::Test
{
protected:
    MainPresetsPopUpComponentTest()
    {
        processor->showAlert = [] (const juce::String&, const juce::String&) {};
        const auto root = presets().getRootFolder();
        // The save order differs from the order the rows are expected in, so a list that merely
        // kept the order of creation would fail the tests.
        for (const auto* path :
             {"Keys/Piano", "Keys/Warm Pad", "Pads/Soft Pad", "User/Pad Lab", "User/Beta", "User/Alpha"})
        {
            const auto file = root.getChildFile (juce::String (path) + ".q3p");
            file.getParentDirectory().createDirectory();
            presets().savePreset (file);
        }
        // The scan comes after the last file is written, and the drain delivers its messages
        // before the hook and the pop-up exist.
        presets().rescanAndUpdate();
        UI::Testing::drainMessages();
        // Counts the load and then runs it within the same call, so a test can check both the
        // counter and the current preset straight after selecting a row.
        presets().loadHook = [this] (std::function<void()> load)
        {
            ++loads;
            load();
        };

        popUp = std::make_unique<MainPresetsPopUpComponent> (*processor);
        // The layout test's expected rectangles hold for this size only.
        popUp->setBounds (0, 0, 1290, 543);
        chooser = std::make_unique<ChooserAnswers> (popUp->getFileDialog());
        messages = std::make_unique<MessageAnswers> (popUp->getMessageDialog());
    }

    ~MainPresetsPopUpComponentTest() override
    {
        // The pop-up was built on a reference to the processor, so it has to go first. The last
        // drain runs while dataRoot still exists, because members are destroyed after this body.
        popUp.reset();
        processor.reset();
        UI::Testing::drainMessages();
    }

    Plugin::PresetManager& presets() { return *processor->getPresetManager(); }

    /** Shows the pop-up once the preset manager has told what it found. */
    void show()
    {
        // Pending messages are delivered first, so the pop-up opens on up-to-date presets. Hiding
        // before showing forces a real change of visibility; JUCE ignores setVisible (true) on a
        // component that is already visible.
        UI::Testing::drainMessages();
        popUp->setVisible (false);
        popUp->setVisible (true);
    }

    /** The texts of the preset rows on screen, joined by "|". */
    juce::String shownRows()
    {
        // Follows the list's own choice of text: the full label, such as "User · Alpha", when
        // showLabel is set, otherwise the bare name "Alpha".
        juce::StringArray rows;
        const auto& list = popUp->getPresetList();
        for (const auto& entry : list.getShownEntries())
            rows.add (list.showLabel ? entry.label : entry.secondaryLabel);
        return rows.joinIntoString ("|");
    }

    juce::String selectedMenu()
    {
        // JUCE returns -1 when no row is selected, which becomes an empty string here.
        const int row = popUp->getMenuList().getListBox().getSelectedRow();
        return row < 0 ? juce::String() : popUp->getMenuList().getShownEntries()[(size_t) row].label;
    }

    // Returns the full label even while the list displays bare names, so a selection in the "Keys"
    // menu still reads "Keys · Warm Pad".
    juce::String selectedPreset()
    {
        const int row = popUp->getPresetList().getListBox().getSelectedRow();
        return row < 0 ? juce::String() : popUp->getPresetList().getShownEntries()[(size_t) row].label;
    }

    // A label that matches no entry leaves the selection as it was, without failing the test.
    void selectMenu (const juce::String& label)
    {
        auto& list = popUp->getMenuList();
        for (int row = 0; row < (int) list.getShownEntries().size(); ++row)
            if (list.getShownEntries()[(size_t) row].label == label)
                list.selectRow (row, true);
    }

    // Drains the message queue before returning, so a caller can compare the rows at once even
    // when the list is updated by a later message.
    void search (const juce::String& text)
    {
        popUp->getSearchField().setText (text, true);
        UI::Testing::drainMessages (150);
    }

    /** A real preset file outside the preset folder, under the given name. */
    juce::File presetFileNamed (const juce::String& name)
    {
        // The content is a copy of the user preset "Alpha" whatever the name, so the file is a
        // readable preset and only its name varies.
        const auto file = folder.file (name);
        presets().getRootFolder().getChildFile ("User/Alpha.q3p").copyFileTo (file);
        return file;
    }

    // Counts files, not folders, directly inside the system's temp directory. Matching by prefix
    // also finds names that had something appended to them.
    static int stagedFiles (const juce::String& prefix)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNumberOfChildFiles (juce::File::findFiles, prefix + "*");
    }

    // Declared before the processor, so the data root is in place when the processor is
    // constructed and outlives it on destruction.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    std::unique_ptr<Plugin::PluginAudioProcessor> processor =
        std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
    std::unique_ptr<MainPresetsPopUpComponent> popUp;
    std::unique_ptr<ChooserAnswers> chooser;
    std::unique_ptr<MessageAnswers> messages;
    UI::Testing::ScopedFolder folder;
    int loads = 0;
};

TEST_F (MainPresetsPopUpComponentTest, ShowingSelectsTheCurrentPresetsMenuAndRowWithoutLoadingIt)
{
    struct Case
    {
        const char* preset;
        const char* menu;
        const char* row;
    };
    // Saving a preset also makes it the current one, which is how the first two cases choose
    // theirs. With no current preset the pop-up falls back to "All" with no row selected.
    const Case cases[] = {{"User/Beta", "User", "User · Beta"},
                          {"Keys/Warm Pad", "Keys", "Keys · Warm Pad"},
                          {nullptr, "All", ""}};

    // Six entries: "All", "Favourites", "User" and "Import", plus the two factory categories
    // "Keys" and "Pads".
    EXPECT_EQ (popUp->getMenuList().getShownEntries().size(), 6u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        if (c.preset != nullptr)
        {
            const auto file = presets().getRootFolder().getChildFile (juce::String (c.preset) + ".q3p");
            presets().savePreset (file);
        }
        else
        {
            presets().resetCurrentPreset();
        }

        show();
        EXPECT_EQ (selectedMenu(), c.menu);
        EXPECT_EQ (selectedPreset(), juce::String (juce::CharPointer_UTF8 (c.row)));
        EXPECT_TRUE (popUp->getPresetList().isVisible());
    }

    // A load would have raised the counter and hidden the pop-up, so both checks show that
    // selecting on opening is not taken for a click.
    EXPECT_EQ (loads, 0);
    EXPECT_TRUE (popUp->isVisible());
}

TEST_F (MainPresetsPopUpComponentTest, EachMenuListsItsPresetsAndImportShowsOnlyTheButton)
{
    show();
    struct Case
    {
        const char* menu;
        juce::StringArray rows;
    };
    // A favourite is identified by its full label, category and name together, not by the bare
    // preset name.
    processor->getFavoritesPresets()->toggleFavorite ("Pads" + dot + "Soft Pad", {}, true);
    // "All" is sorted by preset name across the categories: Piano from "Keys", Soft Pad from
    // "Pads", then Warm Pad from "Keys" again. A single category shows bare names, while the mixed
    // menus need the category in front.
    const Case cases[] = {
        // In the manager's order.
        {"All",
         {"User" + dot + "Alpha", "User" + dot + "Beta", "User" + dot + "Pad Lab", "Keys" + dot + "Piano",
          "Pads" + dot + "Soft Pad", "Keys" + dot + "Warm Pad"}},
        {"Favourites", {"Pads" + dot + "Soft Pad"}},
        {"User", {"Alpha", "Beta", "Pad Lab"}},
        {"Keys", {"Piano", "Warm Pad"}},
        {"Import", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        selectMenu (c.menu);
        EXPECT_EQ (shownRows(), c.rows.joinIntoString ("|"));
        const bool import = juce::String (c.menu) == "Import";
        EXPECT_EQ (popUp->getPresetList().isVisible(), !import);
        EXPECT_EQ (popUp->getImportButton().isVisible(), import);
        EXPECT_EQ (popUp->getSearchField().isEnabled(), !import);
    }
}

TEST_F (MainPresetsPopUpComponentTest, SearchingFromAMenuCoversItsSideOfTheCatalogue)
{
    show();

    // While a search is active the rows carry their category, even though only user presets are
    // covered; clearing the text brings back the bare names of the menu.
    selectMenu ("User");
    search ("pad");
    EXPECT_EQ (shownRows(), "User" + dot + "Pad Lab");
    search ("");
    EXPECT_EQ (shownRows(), "Alpha|Beta|Pad Lab");

    // From a factory category the search covers every factory category, never the user's presets.
    selectMenu ("Keys");
    search ("pad");
    EXPECT_EQ (shownRows(), "Pads" + dot + "Soft Pad|Keys" + dot + "Warm Pad");

    selectMenu ("All");
    search ("pad");
    // Only the number matters here: Pad Lab, Soft Pad and Warm Pad, so "All" searches user and
    // factory presets together.
    EXPECT_EQ (juce::StringArray::fromTokens (shownRows(), "|", "").size(), 3);

    // Text set while "Import" is selected must neither switch the menu nor bring the preset list
    // back.
    selectMenu ("Import");
    search ("pad");
    EXPECT_EQ (popUp->getCurrentMenu(), MainPresetsPopUpComponent::Import);
    EXPECT_FALSE (popUp->getPresetList().isVisible());
}

TEST_F (MainPresetsPopUpComponentTest, AClickOnAPresetLoadsItOnceAndHidesThePopUp)
{
    // Makes "Beta" current, so finding "Piano" as the current preset afterwards can only come from
    // the click.
    presets().savePreset (presets().getRootFolder().getChildFile ("User/Beta.q3p"));
    show();
    selectMenu ("Keys");
    popUp->getPresetList().selectRow (0, true);

    EXPECT_EQ (loads, 1);
    EXPECT_EQ (presets().getCurrentPreset().getName(), "Piano");
    EXPECT_FALSE (popUp->isVisible());
    UI::Testing::drainMessages();
}

TEST_F (MainPresetsPopUpComponentTest, WhileFollowingALeaderALoadFirstAsksToLeaveLiveSync)
{
    Plugin::PluginAudioProcessor leader (Plugin::Edition::midi());
    leader.showAlert = [] (const juce::String&, const juce::String&) {};
    leader.getSyncManager()->setLeader (true);
    auto& sync = *processor->getSyncManager();
    // Both timer callbacks are called by hand until the follower has noticed the leader; the rest
    // of the test means nothing without that state, hence the ASSERT.
    ASSERT_TRUE (UI::Testing::runUntil (
        [&]
        {
            leader.getSyncManager()->timerCallback();
            sync.timerCallback();
            return sync.isFollowing();
        }));

    // Cancel: nothing is loaded, and the pop-up hides all the same.
    messages->results = {0, 1};
    show();
    selectMenu ("Keys");
    popUp->getPresetList().selectRow (0, true);
    // The scripted 0 answers this box as Cancel and the following 1 answers the next one as Ok.
    // The pop-up hides after either answer, so it has to be shown again in between.
    EXPECT_EQ (messages->shown[0], "Disconnect From Live Sync: This action will remove this instance from Live Sync - "
                                   "it will no longer follow the leader.");
    EXPECT_EQ (messages->boxes[0].buttons, juce::StringArray ("Ok", "Cancel"));
    EXPECT_EQ (loads, 0);
    EXPECT_FALSE (popUp->isVisible());
    EXPECT_TRUE (sync.isFollowing());

    // Ok: the instance leaves live sync, then the preset loads.
    show();
    selectMenu ("Keys");
    popUp->getPresetList().selectRow (1, true);
    EXPECT_FALSE (sync.isFollowing());
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (presets().getCurrentPreset().getName(), "Warm Pad");
    UI::Testing::drainMessages();
}

TEST_F (MainPresetsPopUpComponentTest, AnImportRefusesWhatIsNoPresetAndLeavesNoStagingFile)
{
    show();
    folder.file ("notes.txt").replaceWithText ("hello");
    folder.file ("Empty One.q3p").create();
    folder.file ("Foreign One.q3p").replaceWithText ("not a preset at all");
    folder.file ("Damaged One.q3p").replaceWithText ("QREL30000001.001 and then no readable state");
    // The closing empty File stands for a chooser that was cancelled. Five imports therefore give
    // only four messages: one about the file type for notes.txt and three refusals for the .q3p
    // files.
    chooser->choices = {folder.file ("notes.txt"), folder.file ("Empty One.q3p"), folder.file ("Foreign One.q3p"),
                        folder.file ("Damaged One.q3p"), juce::File()};

    for (int i = 0; i < 5; ++i)
        popUp->importUserPreset();

    const juce::String title ("Import User Preset: ");
    const auto refused = title + "The selected preset was empty or could not be imported.";
    EXPECT_EQ (messages->shown,
               juce::StringArray (title + "Choose a .q3p User Preset file.", refused, refused, refused));
    EXPECT_EQ (stagedFiles ("Empty One"), 0);
    EXPECT_EQ (stagedFiles ("Foreign One"), 0);
    EXPECT_EQ (stagedFiles ("Damaged One"), 0);
    // Still the fixture's three user presets, so none of the refused files reached the catalogue.
    EXPECT_EQ (presets().getPresetsOfCategory ("User").size(), 3);
    EXPECT_EQ (popUp->getFileDialog().getChooser(), nullptr);
    EXPECT_EQ (chooser->opened.at (0).title, "Import User Preset");
    EXPECT_EQ (chooser->opened.at (0).patterns, "*.q3p");
}

TEST_F (MainPresetsPopUpComponentTest, ANameClashIsAnsweredByKeepBothReplaceOrCancel)
{
    show();
    // Copied before Alpha.q3p is overwritten, so source holds a real preset and the target
    // different text. Otherwise the content comparisons could not tell a replaced file from an
    // untouched one.
    const auto source = presetFileNamed ("Alpha.q3p");
    const auto userFolder = presets().getUserPresetFolder();
    const auto alpha = userFolder.getChildFile ("Alpha.q3p");
    alpha.replaceWithText ("QREL30000001.001 the old one");
    chooser->choices = {source, source, source};

    // Keep Both, then Not Now; Replace, then Not Now; Cancel.
    messages->results = {1, 0, 2, 0, 0};
    for (int i = 0; i < 3; ++i)
        popUp->importUserPreset();

    EXPECT_TRUE (userFolder.getChildFile ("Alpha 2.q3p").hasIdenticalContentTo (source));
    EXPECT_TRUE (alpha.hasIdenticalContentTo (source));
    // "Alpha" and "Alpha 2" are both taken by the third import, so "Alpha 3" is the name that a
    // copy would have got had Cancel not been respected.
    EXPECT_FALSE (userFolder.getChildFile ("Alpha 3.q3p").exists());
    EXPECT_EQ (stagedFiles ("Alpha"), 0);
    // Two boxes for Keep Both, two for Replace and one for Cancel, which ends the import before
    // the question about loading.
    ASSERT_EQ (messages->boxes.size(), 5u);
    EXPECT_EQ (messages->boxes[0].title, "Preset Already Exists");
    EXPECT_EQ (messages->boxes[0].buttons, juce::StringArray ("Keep Both", "Replace", "Cancel"));
    EXPECT_EQ (messages->boxes[1].title, "Load Imported Preset?");
    EXPECT_EQ (loads, 0);
}

TEST_F (MainPresetsPopUpComponentTest, AfterAnImportTheUserMenuShowsAndLoadLoadsTheImportedPreset)
{
    show();
    selectMenu ("Keys");
    // No user preset has this name, so the clash question is skipped and the single scripted 1
    // answers the question about loading.
    chooser->choices = {presetFileNamed ("Fresh Start.q3p")};
    messages->results = {1};

    popUp->importUserPreset();

    EXPECT_EQ (messages->shown,
               juce::StringArray ("Load Imported Preset?: The preset was imported into User Presets."));
    // The name comes from the file name, as the content is a copy of "Alpha".
    EXPECT_EQ (presets().getCurrentPreset().getName(), "Fresh Start");
    EXPECT_EQ (presets().getCurrentPreset().getCategory(), "User");
    EXPECT_EQ (loads, 1);
    EXPECT_FALSE (popUp->isVisible());
    UI::Testing::drainMessages();
}

TEST_F (MainPresetsPopUpComponentTest, TheSearchFieldListsAndImportButtonFollowTheLayout)
{
    // Panel (245, 2.5); content (261, 68.5, 768, 456).
    EXPECT_EQ (popUp->getSearchField().getBounds(), juce::Rectangle<int> (261, 21, 182, 28));
    // The menu column takes 256 of the 768 px, so the preset list starts at 261 + 256 = 517 and
    // gets the other 512. The import button is centred in that list area: 517 + (512 - 220) / 2 =
    // 663, and 68.5 + (456 - 32) / 2 = 280.5, cut to 280.
    EXPECT_EQ (popUp->getMenuList().getBounds(), juce::Rectangle<int> (261, 68, 256, 456));
    EXPECT_EQ (popUp->getPresetList().getBounds(), juce::Rectangle<int> (517, 68, 512, 456));
    EXPECT_EQ (popUp->getImportButton().getBounds(), juce::Rectangle<int> (663, 280, 220, 32));
}

TEST_F (MainPresetsPopUpComponentTest, TheRealWarningWindowShowsTheMessage)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    // Without the scripted answer the dialog opens a real AlertWindow.
    popUp->getMessageDialog().answer = nullptr;
    chooser->choices = {folder.file ("notes.txt")};
    popUp->importUserPreset();

    // The window may open only after some messages have run, so the test waits for it; the ASSERT
    // also protects the pointer used below.
    ASSERT_TRUE (
        UI::Testing::runUntil ([] { return UI::Testing::currentModal<juce::AlertWindow>() != nullptr; }, 5000));
    auto* window = UI::Testing::currentModal<juce::AlertWindow>();
    EXPECT_EQ (window->getName(), "Import User Preset");
    // Ending the modal state takes effect through the message queue, so the drain has to come
    // before the check that no window is left.
    window->exitModalState (0);
    UI::Testing::drainMessages (50);
    EXPECT_EQ (UI::Testing::currentModal<juce::AlertWindow>(), nullptr);
}

} // namespace
} // namespace Quorel::UI::Layout
