/*
 * Tests the export of the current user preset. The page makes a temporary copy of the preset under
 * a legal name, offers it in the save dialog, and writes the preset to the chosen target. The copy
 * must disappear however the dialog ends: by a choice, a cancel, a replacement or the destruction
 * of the page. The tests count matching files in the system's temporary folder, so each uses a
 * preset name of its own.
 */
#include "ui/popups/export/ExportPresetComponent.h"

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

const juce::String noUserPreset = "Export User Preset: Load or save a User preset first, then try exporting again.";

/** A preset page on a processor with a preset folder of its own. */
class ExportPresetComponentTest : public ::testing::Test
{
protected:
    ExportPresetComponentTest()
    {
        // Alerts raised through the processor are dropped; the tests look at the messages of the
        // page's own dialog.
        processor->showAlert = [] (const juce::String&, const juce::String&) {};
    }

    ~ExportPresetComponentTest() override
    {
        // The page refers to the processor and so goes first. Messages still queued by either are
        // then delivered while the data root exists.
        page.reset();
        processor.reset();
        UI::Testing::drainMessages();
    }

    Plugin::PresetManager& presets() { return *processor->getPresetManager(); }

    /** Saves the processor's state as a user preset, which becomes the current one. */
    juce::File saveUserPreset (const juce::String& name)
    {
        const auto file = presets().getUserPresetFolder().getChildFile (name + ".q3p");
        // This must be an EXPECT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE (presets().savePreset (file));
        return file;
    }

    /** The temporary copies the page has left behind. */
    static int leftoverCopies (const juce::String& prefix)
    {
        // The prefix is matched with a wildcard, so a copy whose name has a suffix after the
        // preset name is counted too.
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNumberOfChildFiles (juce::File::findFiles, prefix + "*.q3p");
    }

    // Declared first, so it is in place before the processor is built and is removed after it.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    std::unique_ptr<Plugin::PluginAudioProcessor> processor =
        std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
    std::unique_ptr<ExportPresetComponent> page = std::make_unique<ExportPresetComponent> (*processor);
    ChooserAnswers chooser {page->getFileDialog()};
    MessageAnswers messages {page->getMessageDialog()};
    UI::Testing::ScopedFolder folder;
};

TEST_F (ExportPresetComponentTest, TheOfferedNameIsTheLegalPresetNameWithTheExtensionOnce)
{
    struct Case
    {
        const char* preset;
        const char* expected;
    };
    // The extension is removed whatever its case, and illegal characters are dropped. A name that
    // is then empty, blank or unusable falls back to "UserPreset": "..q3p" loses its extension,
    // and the remaining "." would mean the folder itself.
    const Case cases[] = {{"Warm Pads", "Warm Pads"},
                          {"Warm Pads.q3p", "Warm Pads"},
                          {"Loud.Q3P", "Loud"},
                          {"/:*?\"<>|", "UserPreset"},
                          {"  ", "UserPreset"},
                          {"a/b", "ab"},
                          // Names that would lead out of the folder as a child name.
                          {"~x", "UserPreset"},
                          {"~Warm Pad", "UserPreset"},
                          {".", "UserPreset"},
                          {"..", "UserPreset"},
                          {"..q3p", "UserPreset"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        EXPECT_EQ (ExportPresetComponent::exportName (c.preset), c.expected);
    }
}

TEST_F (ExportPresetComponentTest, WithoutAUserPresetTheUserIsToldAndNoDialogOpens)
{
    // The first attempt has no preset at all, the second a current preset outside the user folder.
    // Both must give the same message.
    page->exportUserPreset();

    const auto factory = presets().getRootFolder().getChildFile ("Factory").getChildFile ("Bright.q3p");
    factory.getParentDirectory().createDirectory();
    // Saving makes this preset the current one, and the folder it lies in gives its category, as
    // the assertion below confirms.
    presets().savePreset (factory);
    ASSERT_EQ (presets().getCurrentPreset().getCategory(), "Factory");
    page->exportUserPreset();

    EXPECT_EQ (messages.shown, juce::StringArray (noUserPreset, noUserPreset));
    EXPECT_TRUE (chooser.opened.empty());
}

TEST_F (ExportPresetComponentTest, TheChosenTargetGetsTheExtensionAndReplacesAnOlderFile)
{
    const auto preset = saveUserPreset ("Export Me");
    // The target has no extension, so the page must add it and write "copy.q3p", where an older
    // file already lies.
    const auto target = folder.file ("copy");
    folder.file ("copy.q3p").replaceWithText ("an older file");
    chooser.choices = {target};

    page->exportUserPreset();

    ASSERT_EQ (chooser.opened.size(), 1u);
    EXPECT_EQ (chooser.opened[0].title, "Save User Preset");
    EXPECT_EQ (chooser.opened[0].patterns, "*.q3p");
    // The dialog starts at the temporary copy, so its name is the one offered to the user.
    EXPECT_EQ (chooser.opened[0].initialLocation.getFileName(), "Export Me.q3p");
    EXPECT_TRUE (folder.file ("copy.q3p").hasIdenticalContentTo (preset));
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (leftoverCopies ("Export Me"), 0);
    EXPECT_TRUE (messages.shown.isEmpty());
}

TEST_F (ExportPresetComponentTest, TheTemporaryCopyIsDeletedOnCancelOnItsOwnChoiceAndWhenThePageIsGone)
{
    saveUserPreset ("Leftover Check");

    chooser.choices = {juce::File()};
    page->exportUserPreset();
    EXPECT_EQ (leftoverCopies ("Leftover Check"), 0);

    // From here on the chooser does not answer by itself: it keeps the completion in pending, as
    // if the dialog were still open.
    chooser.holdCompletion = true;
    page->exportUserPreset();
    const auto copy = chooser.opened.back().initialLocation;
    EXPECT_TRUE (copy.existsAsFile());
    // The user accepts the offered location, so source and target are the same file. It is still a
    // temporary copy and must not stay behind.
    chooser.pending (juce::URL (copy));
    EXPECT_FALSE (copy.exists());

    page->exportUserPreset();
    EXPECT_EQ (leftoverCopies ("Leftover Check"), 1);
    // The completion is copied so that it can be called after the page has gone, as a late answer
    // would be.
    const auto done = chooser.pending;
    page.reset();
    // The late answer must write nothing, and the copy must be gone although its page no longer
    // exists.
    done (juce::URL (folder.file ("late.q3p")));
    EXPECT_EQ (leftoverCopies ("Leftover Check"), 0);
    EXPECT_FALSE (folder.file ("late.q3p").exists());
}

// With the framework's own dialog: a dialog replaced by a second export, or destroyed with the page,
// drops its completion without calling it, and the copy made for it goes all the same.
TEST_F (ExportPresetComponentTest, NoCopyOutlivesARealDialogThatIsReplacedOrDestroyed)
{
    saveUserPreset ("Dropped Check");
    // Without an answer function the page's dialog uses the real file chooser.
    page->getFileDialog().answer = nullptr;
    // The temporary folder outlives a test run, so the counts are compared with the number found
    // at the start rather than with 0.
    const auto before = leftoverCopies ("Dropped Check");

    page->exportUserPreset();
    ASSERT_NE (page->getFileDialog().getChooser(), nullptr);
    EXPECT_EQ (leftoverCopies ("Dropped Check"), before + 1) << "the copy the open dialog offers";

    // The second export replaces the open dialog and brings a copy of its own, so the count stays
    // at one above the start instead of rising to two.
    page->exportUserPreset();
    UI::Testing::drainMessages();
    EXPECT_EQ (leftoverCopies ("Dropped Check"), before + 1) << "the replaced dialog's copy is gone";

    page.reset();
    UI::Testing::drainMessages();
    EXPECT_EQ (leftoverCopies ("Dropped Check"), before) << "the destroyed dialog's copy is gone";
}

TEST_F (ExportPresetComponentTest, ATargetThatCannotBeWrittenIsReported)
{
    saveUserPreset ("Blocked");
    folder.file ("blocked").replaceWithText ("a file");
    chooser.choices = {folder.file ("blocked").getChildFile ("copy.q3p")};

    page->exportUserPreset();

    EXPECT_EQ (messages.shown,
               juce::StringArray ("Export User Preset: The preset could not be written to the chosen file."));
    // The file that stands in the way must keep its content, so a failed export changes nothing
    // there.
    EXPECT_EQ (folder.file ("blocked").loadFileAsString(), "a file");
}

} // namespace
} // namespace Quorel::UI::Layout
