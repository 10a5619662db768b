/*
 * Checks where the save dialog for chord sets starts, what it hands back and how a failed save is
 * reported. The start folder is tested as a plain function of folder and preset. The dialog is
 * then run twice with prepared answers and once for real, where the test waits for the JUCE dialog
 * box and cancels it. In each run the caller's callback is the only way a chosen file comes back,
 * so counting its calls shows whether a cancel stayed silent.
 */
#include "ui/popups/chordset/ChordSetFileChooser.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/popups/PopUpTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
using Preset = Plugin::PresetManager::Preset;

TEST (ChordSetFileChooserTest, TheDialogStartsInTheFolderOrInTheSubFolderOfTheCurrentPreset)
{
    const juce::File folder ("/data/Chord Sets");
    const Preset none;
    const Preset pads (juce::File ("/data/Presets/User/Warm Pads.q3p"), "User");

    struct Case
    {
        const char* name;
        juce::File folder;
        Preset preset;
        std::optional<juce::File> expected;
    };
    // A preset's file name without its extension names the subfolder, so "Warm Pads.q3p" leads to
    // "/data/Chord Sets/Warm Pads". Names made of dots or starting with a tilde fall back to the
    // folder itself; JUCE takes a leading tilde as an absolute path on POSIX systems, which would
    // leave the folder. Without a folder there is no start location, whatever the preset.
    const Case cases[] = {
        {"no preset", folder, none, folder},
        {"a preset", folder, pads, folder.getChildFile ("Warm Pads")},
        {"no folder, no preset", {}, none, std::nullopt},
        {"no folder never resolves against the root", {}, pads, std::nullopt},
        {"a name that steps up stays in the folder", folder, Preset (juce::File ("/data/..q3p"), "User"), folder},
        {"a name of the home folder stays in the folder", folder, Preset (juce::File ("/data/~.q3p"), "User"), folder},
        {"a name of a user's home stays in the folder", folder, Preset (juce::File ("/data/~root.q3p"), "User"),
         folder},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ChordSetFileChooser::startLocation (c.folder, c.preset), c.expected);
    }
}

TEST (ChordSetFileChooserTest, TheDialogCreatesThePresetsSubFolderAndHandsOverOnlyAChosenFile)
{
    const Quorel::Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor (Plugin::Edition::midi());
    processor.showAlert = [] (const juce::String&, const juce::String&) {};
    auto& presets = *processor.getPresetManager();
    // Saving also makes "Night" the current preset, and the subfolder expected below takes its
    // name from it.
    ASSERT_TRUE (presets.savePreset (presets.getUserPresetFolder().getChildFile ("Night.q3p")));
    ASSERT_NE (processor.getUserChordSetFolder(), juce::File());

    FileDialog dialog;
    UI::Testing::ChooserAnswers chooser (dialog);
    juce::Array<juce::File> chosen;
    const auto remember = [&chosen] (const juce::File& file) { chosen.add (file); };
    juce::Component caller;
    // The answers are used in turn: the empty file cancels the first dialog and the second one
    // returns set.xml. Two dialogs are therefore opened, but only one file is handed over.
    chooser.choices = {juce::File(), processor.getUserChordSetFolder().getChildFile ("Night/set.xml")};

    ChordSetFileChooser::launchSaveDialog (caller, processor, dialog, remember);
    ChordSetFileChooser::launchSaveDialog (caller, processor, dialog, remember);

    const auto subFolder = processor.getUserChordSetFolder().getChildFile ("Night");
    EXPECT_TRUE (subFolder.isDirectory());
    ASSERT_EQ (chooser.opened.size(), 2u);
    EXPECT_EQ (chooser.opened[0].initialLocation, subFolder);
    EXPECT_EQ (chooser.opened[0].title, "Please select the location to save the chord set");
    EXPECT_TRUE (chooser.opened[0].flags & juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_EQ (chosen, juce::Array<juce::File> (subFolder.getChildFile ("set.xml")));

    juce::StringArray alerts;
    // Replaces the silent callback from above with one that records. The expected entry ends in
    // "|" because the alert has a title and an empty message.
    processor.showAlert = [&alerts] (const juce::String& title, const juce::String& message)
    { alerts.add (title + "|" + message); };
    ChordSetFileChooser::makeSavingChordSetFailedAlertWindow (processor);
    EXPECT_EQ (alerts, juce::StringArray ("Failed to create Chord Set XML file|"));
    UI::Testing::drainMessages();
}

TEST (ChordSetFileChooserTest, TheRealDialogOpensAndACancelHandsNothingOver)
{
    // The real dialog needs a screen, so the test is skipped on machines without one.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    const Quorel::Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor (Plugin::Edition::midi());
    FileDialog dialog;
    juce::Component caller;
    int chosen = 0;

    ChordSetFileChooser::launchSaveDialog (caller, processor, dialog, [&chosen] (const juce::File&) { ++chosen; });
    // The dialog appears only once the message loop runs, so the test polls for up to five seconds
    // instead of looking right away.
    ASSERT_TRUE (UI::Testing::runUntil (
        [] { return UI::Testing::currentModal<juce::FileChooserDialogBox>() != nullptr; }, 5000));
    auto* chooserBox = UI::Testing::currentModal<juce::FileChooserDialogBox>();
    EXPECT_EQ (chooserBox->getName(), "Please select the location to save the chord set");
    // A result of 0 means cancelled. The completion arrives through the message loop, so messages
    // have to run before the count can prove that nothing was handed over.
    chooserBox->exitModalState (0);
    UI::Testing::drainMessages (50);
    EXPECT_EQ (chosen, 0);
}

} // namespace
} // namespace Quorel::UI::Utility
