/*
 * Drives Preferences against a real settings file and checks both sides of it: the tree in memory,
 * and the file read back through plain JUCE streams. Most tests pass no thread and call
 * useTimeSlice() themselves, so the order of writes and polls is fixed by the test. Changes go
 * through setProperty(), and the file is expected to hold them as soon as it returns unless a
 * ScopedSaveBatch is open. Failed writes are provoked with a file-size limit or an immutable
 * folder, and the notices they cause are collected by running the message loop.
 */
#include "processor/preferences/Preferences.h"

#include "processor/PluginAudioProcessor.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/support/ScopedImmutableFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <vector>

namespace Quorel
{
namespace
{

// Gives an invalid tree when the file cannot be opened. Looking up a property there yields a void
// value, so a comparison with an expected value fails cleanly. A check that a key is absent passes
// on an invalid tree too.
juce::ValueTree readFromDisk (const juce::File& file)
{
    juce::FileInputStream stream (file);
    return stream.openedOk() ? juce::ValueTree::readFromStream (stream) : juce::ValueTree();
}

void writeToDisk (const juce::File& file, const juce::ValueTree& tree)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream stream (file);
    // A FileOutputStream opens an existing file at its end. Truncating cuts at the current
    // position, so the rewind has to come first; otherwise the new tree would follow the old
    // content.
    stream.setPosition (0);
    stream.truncate();
    tree.writeToStream (stream);
}

// Takes the write lock for the change, as the tree is shared with whatever polls the file. No undo
// manager is passed. Callers read the file straight after this returns, so they rely on the save
// being finished by then.
void setProperty (Preferences& preferences, const juce::Identifier& key, const juce::var& value)
{
    const juce::ScopedWriteLock lock (preferences.getLock());
    preferences.getTree().setProperty (key, value, nullptr);
}

// A redirect is sent when a ValueTree object is pointed at another underlying tree, not when a
// property changes. The count therefore tells how often an instance has swapped its tree for one
// read from disk.
struct RedirectCounter : juce::ValueTree::Listener
{
    void valueTreeRedirected (juce::ValueTree&) override { ++count; }
    int count = 0;
};

class PreferencesTest : public ::testing::Test
{
protected:
    // Runs after the test body's locals, its Preferences included, are destroyed. The deletion
    // must be recursive because the temporary path is used as a folder with content.
    void TearDown() override { folder.getFile().deleteRecursively(); }

    // Only picks an unused path and creates nothing there. It must stay declared before the file
    // below, which is built from it.
    const juce::TemporaryFile folder;
    // None of the parent folders exist at the start, so creating the file includes creating them.
    const juce::File file = folder.getFile().getChildFile ("Quorel Music/Quorel Dizadada/settings.pref");
};

TEST_F (PreferencesTest, FirstStartCreatesTheFileAndStoresMissingKeys)
{
    Preferences preferences (file, nullptr);

    ASSERT_TRUE (file.existsAsFile());
    const auto empty = readFromDisk (file);
    // The new file holds a bare tree of the right type. Defaults are not written up front; a key
    // appears once it is asked for.
    EXPECT_TRUE (empty.hasType (Preferences::treeType));
    EXPECT_EQ (empty.getNumProperties(), 0);

    struct Key
    {
        const char* name;
        juce::var fallback;
    };

    const Key keys[] = {{"show_tooltips", false},
                        {"show_bass_inversion", true},
                        {"default_instrument_no_sound", false},
                        {"globalPlayback_defaultVelocity", 110}};

    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.name);
        // Asking for a missing key returns the fallback and also stores it, which is why a plain
        // read changes the file here.
        EXPECT_EQ (preferences.getValue (key.name, key.fallback), key.fallback);
        EXPECT_EQ (readFromDisk (file)[key.name], key.fallback); // saved at once
    }

    // A stored key keeps its value and writes nothing.
    const char damaged[] = "written by someone else";
    // The text takes 24 bytes with its terminating zero. Any save would replace it with a tree, so
    // an unchanged size shows that no write took place.
    file.replaceWithData (damaged, sizeof (damaged));
    // The fallback is the opposite of the stored value, so true can only have come from the tree.
    EXPECT_EQ (preferences.getValue ("show_bass_inversion", false), juce::var (true));
    EXPECT_EQ (file.getSize(), static_cast<juce::int64> (sizeof (damaged)));
}

TEST_F (PreferencesTest, AChangeInOneInstanceReachesTheOtherAtItsNextPoll)
{
    Preferences first (file, nullptr);
    Preferences second (file, nullptr);
    // Both instances settle on the file as it stands before the counters are attached, so the
    // counts below start from zero.
    first.useTimeSlice();
    second.useTimeSlice();

    RedirectCounter firstRedirects, secondRedirects;
    first.getTree().addListener (&firstRedirects);
    second.getTree().addListener (&secondRedirects);

    // Three rounds in quick succession: telling files apart by modification times in whole seconds
    // would miss the later ones.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);

        // Changes follow each other within milliseconds, well inside one second.
        setProperty (first, "local_gui_scale", 1.0 + round);
        EXPECT_EQ (first.useTimeSlice(), Preferences::pollIntervalMs);
        EXPECT_EQ (firstRedirects.count, round); // its own write is not read back

        second.useTimeSlice();
        // One poll takes over one new file: the count is 1 after round 0, 2 after round 1 and 3
        // after round 2.
        EXPECT_EQ (secondRedirects.count, round + 1);
        EXPECT_EQ (second.getTree()["local_gui_scale"], juce::var (1.0 + round));

        setProperty (second, "local_gui_logical_width", 1000 + round);
        first.useTimeSlice();
        EXPECT_EQ (firstRedirects.count, round + 1);
        EXPECT_EQ (first.getTree()["local_gui_logical_width"], juce::var (1000 + round));
        // The second instance writes its whole tree. The scale survives because that instance had
        // polled and taken it over before it added the width.
        EXPECT_EQ (first.getTree()["local_gui_scale"], juce::var (1.0 + round));
    }

    second.useTimeSlice(); // nothing changed since its own write
    EXPECT_EQ (secondRedirects.count, 3);

    // The counters are declared after the two stores and so are destroyed first. A tree must not
    // keep a pointer to a listener that is gone.
    first.getTree().removeListener (&firstRedirects);
    second.getTree().removeListener (&secondRedirects);
}

TEST_F (PreferencesTest, ForeignOrDamagedFilesAreIgnoredThenReplaced)
{
    juce::ValueTree foreign ("something_else");
    // A real preference key under the wrong tree type: a reader that looked at keys without
    // checking the type would take over true here.
    foreign.setProperty ("show_tooltips", true, nullptr);

    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE (damaged ? "damaged" : "foreign");

        if (damaged)
            file.replaceWithText ("\x01\x02 not a tree");
        else
            writeToDisk (file, foreign);

        const auto before = file.loadFileAsString();
        Preferences preferences (file, nullptr);

        EXPECT_TRUE (preferences.getTree().hasType (Preferences::treeType));
        EXPECT_EQ (preferences.getTree().getNumProperties(), 0);
        // Opening the store leaves the unusable file byte for byte as it was. It is replaced only
        // by the first change, further down.
        EXPECT_EQ (file.loadFileAsString(), before);

        preferences.useTimeSlice(); // still foreign: nothing to take over
        EXPECT_EQ (preferences.getTree().getNumProperties(), 0);

        setProperty (preferences, "show_tooltips", false);
        const auto written = readFromDisk (file);
        EXPECT_TRUE (written.hasType (Preferences::treeType));
        EXPECT_EQ (written["show_tooltips"], juce::var (false));
    }
}

TEST_F (PreferencesTest, AFileThatClaimsMoreThanItHoldsIsIgnoredAndNonFiniteNumbersAreDropped)
{
    // A preferences tree claiming 2^28 children in a few bytes: the framework's reader alone would
    // ask for gigabytes at start-up.
    juce::MemoryOutputStream claim;
    // Built by hand in the order ValueTree reads it: type name, number of properties, number of
    // children. No child data follows the last number.
    claim.writeString (Preferences::treeType);
    claim.writeCompressedInt (0);
    claim.writeCompressedInt (1 << 28);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (claim.getData(), claim.getDataSize()));

    {
        // The inner scope destroys this instance before the file is replaced for the second half
        // of the test.
        Preferences preferences (file, nullptr);
        EXPECT_TRUE (preferences.getTree().hasType (Preferences::treeType));
        EXPECT_EQ (preferences.getTree().getNumChildren(), 0);
    }

    juce::ValueTree stored (Preferences::treeType);
    stored.setProperty ("default_velocity", std::numeric_limits<double>::quiet_NaN(), nullptr);
    stored.setProperty ("show_tooltips", true, nullptr);
    writeToDisk (file, stored);

    Preferences preferences (file, nullptr);
    // Only the non-finite value is dropped. The file is still accepted, and its other property
    // arrives unchanged.
    EXPECT_FALSE (preferences.getTree().hasProperty ("default_velocity"));
    EXPECT_EQ (preferences.getTree()["show_tooltips"], juce::var (true));
}

TEST_F (PreferencesTest, ADeletedFileIsWrittenAgainByTheNextPoll)
{
    Preferences preferences (file, nullptr);
    setProperty (preferences, "show_tooltips", true);

    ASSERT_TRUE (file.deleteFile());
    // The poll finds no file and writes the tree from memory again. A missing file is not taken as
    // an empty set of preferences.
    preferences.useTimeSlice();

    EXPECT_EQ (readFromDisk (file)["show_tooltips"], juce::var (true));
}

TEST_F (PreferencesTest, AReadOnlyFileIsMadeWritable)
{
    Preferences preferences (file, nullptr);
    ASSERT_TRUE (file.setReadOnly (true));

    setProperty (preferences, "show_tooltips", true);

    // The save itself has to lift the read-only state, as nothing else in the test does so.
    EXPECT_TRUE (file.hasWriteAccess());
    EXPECT_EQ (readFromDisk (file)["show_tooltips"], juce::var (true));
}

TEST_F (PreferencesTest, SavingReplacesTheFileInsteadOfRewritingIt)
{
    Preferences preferences (file, nullptr);
    setProperty (preferences, "kept", 1);

    // A reader that opened the file before the save still reads the whole earlier tree.
    juce::FileInputStream earlier (file);
    ASSERT_TRUE (earlier.openedOk());

    // The stream has to be open before this save. An open stream stays with the file it opened
    // even when another is renamed over the path, whereas rewriting in place would change what it
    // reads.
    setProperty (preferences, "added", 2);

    const auto old = juce::ValueTree::readFromStream (earlier);
    EXPECT_EQ (old["kept"], juce::var (1));
    EXPECT_FALSE (old.hasProperty ("added"));
    EXPECT_EQ (readFromDisk (file)["added"], juce::var (2));

    // No temporary files, hidden ones included, are left beside it.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (PreferencesTest, AWriteThatFailsLeavesThePreviousFile)
{
    Preferences preferences (file, nullptr);
    setProperty (preferences, "favourite", "kept");

    // Files may grow to 256 bytes only: every larger write fails as on a full disk.
    rlimit previousLimit {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previousLimit), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit returns an error instead, which the save can then report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previousLimit;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without extra privileges.
    small.rlim_cur = 256;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    // This change already tries to save 4096 characters against a limit of 256 bytes. The explicit
    // save() after it is there for its return value.
    setProperty (preferences, "large", juce::String::repeatedString ("x", 4096));
    const auto saved = preferences.save();

    // The limit covers the whole process, test output sent to a file included, so it is lifted
    // before anything is checked.
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    const auto onDisk = readFromDisk (file);
    EXPECT_EQ (onDisk["favourite"], juce::var ("kept"));
    EXPECT_FALSE (onDisk.hasProperty ("large"));
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    // The large value stayed in memory through the failure, so saving again without a new change
    // puts it on disk.
    EXPECT_TRUE (preferences.save());
    EXPECT_TRUE (readFromDisk (file).hasProperty ("large"));
}

using Testing::ScopedImmutableFolder;

// Runs the message loop in slices of 10 ms, at most 200 of them, so it gives up after about two
// seconds. The last call of the condition also catches a message that arrived in the final slice.
// It must run on the message thread.
bool runMessagesUntil (const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 200 && !condition(); ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

TEST_F (PreferencesTest, WritesThatFailAreToldOnceUntilOneSucceedsAgain)
{
    Preferences preferences (file, nullptr);
    std::vector<juce::File> told;
    preferences.onSaveFailed = [&] (const juce::File& failed) { told.push_back (failed); };

    {
        const ScopedImmutableFolder locked (file.getParentDirectory());
        // Setting the immutable flag needs privileges and a file system that supports it, so the
        // test is skipped where either is lacking.
        if (!locked.isLocked())
            GTEST_SKIP() << "chattr cannot make a folder immutable here";
        for (const auto* value : {"one", "two", "three"})
            setProperty (preferences, "favourite", value);
        ASSERT_TRUE (runMessagesUntil ([&] { return !told.empty(); }));
        EXPECT_FALSE (readFromDisk (file).hasProperty ("favourite")) << "nothing was renamed over the file";
        EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    }
    // Runs the loop once more, so that a second or third notice still in the queue would be
    // counted below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (told, std::vector<juce::File> {file}) << "three failed writes, one notice";

    // The folder is unlocked again, so this write succeeds. That success ends the run of failures
    // and allows the next failure to be told.
    setProperty (preferences, "favourite", "four");
    EXPECT_EQ (readFromDisk (file)["favourite"], juce::var ("four"));

    // Declared last, so the folder is unlocked before the store is destroyed and before TearDown()
    // deletes the files.
    const ScopedImmutableFolder lockedAgain (file.getParentDirectory());
    setProperty (preferences, "favourite", "five");
    ASSERT_TRUE (runMessagesUntil ([&] { return told.size() == 2; })) << "a new run of failures is told again";
}

TEST_F (PreferencesTest, TheProcessorTellsTheUserWhenItsPreferencesCannotBeWritten)
{
    // Has to exist before the processor, whose preferences file is created under the data root in
    // force at that time.
    const Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor (Plugin::Edition::midi());
    juce::StringArray alerts;
    processor.showAlert = [&] (const juce::String& title, const juce::String& message)
    { alerts.add (title + ": " + message); };
    auto& preferences = processor.getPreferences();

    const ScopedImmutableFolder locked (preferences.getFile().getParentDirectory());
    if (!locked.isLocked())
        GTEST_SKIP() << "chattr cannot make a folder immutable here";
    setProperty (preferences, "favourite", "lost");
    ASSERT_TRUE (runMessagesUntil ([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE (alerts[0].startsWith (Plugin::PluginAudioProcessor::preferencesWriteFailedTitle)) << alerts[0];
    EXPECT_TRUE (alerts[0].contains (preferences.getFile().getFullPathName())) << alerts[0];
}

TEST_F (PreferencesTest, ABatchWritesItsChangesOnceWhenTheLastBatchEnds)
{
    Preferences preferences (file, nullptr);
    preferences.useTimeSlice();

    const auto contents = [this]
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    };
    const auto before = contents();

    {
        const Preferences::ScopedSaveBatch outer (preferences);
        {
            const Preferences::ScopedSaveBatch inner (preferences);
            // Inside a batch the fallback is returned at once, while storing it on disk waits like
            // any other change.
            EXPECT_EQ (preferences.getValue ("show_tooltips", true), juce::var (true));
            setProperty (preferences, "local_gui_scale", 1.5);
        }

        {
            // Adding a child does not go through the helper, so the lock is taken here. The batch
            // has to hold back new children as well as properties.
            const juce::ScopedWriteLock lock (preferences.getLock());
            preferences.getTree().getOrCreateChildWithName ("FavoritesPresets", nullptr);
        }

        EXPECT_EQ (contents(), before); // nothing written yet, not even by the inner batch
    }

    // The outer batch has just ended, and one file now holds all three changes: the stored
    // fallback, the scale and the new child.
    const auto written = readFromDisk (file);
    EXPECT_EQ (written["show_tooltips"], juce::var (true));
    EXPECT_EQ (written["local_gui_scale"], juce::var (1.5));
    EXPECT_TRUE (written.getChildWithName ("FavoritesPresets").isValid());

    // A batch without changes writes nothing; after it, every change is written at once again.
    const char foreign[] = "left alone";
    file.replaceWithData (foreign, sizeof (foreign));
    {
        const Preferences::ScopedSaveBatch unchanged (preferences);
        EXPECT_EQ (preferences.getValue ("show_tooltips", false), juce::var (true));
    }
    // Still 11 bytes, the text and its terminating zero: ending a batch without changes did not
    // replace the file.
    EXPECT_EQ (file.getSize(), static_cast<juce::int64> (sizeof (foreign)));

    setProperty (preferences, "local_gui_scale", 2.0);
    EXPECT_EQ (readFromDisk (file)["local_gui_scale"], juce::var (2.0));
}

TEST_F (PreferencesTest, AnotherWritersFileDoesNotReplaceChangesHeldByABatch)
{
    Preferences first (file, nullptr);
    Preferences second (file, nullptr);
    first.useTimeSlice();

    {
        const Preferences::ScopedSaveBatch batch (first);
        setProperty (first, "local_gui_scale", 1.5);

        // The second instance has no batch open, so this goes to disk at once, in a tree that
        // knows nothing of the scale.
        setProperty (second, "local_gui_logical_width", 1000);
        first.useTimeSlice(); // the newer file waits until the batch is written

        EXPECT_EQ (first.getTree()["local_gui_scale"], juce::var (1.5));
        // Taking the newer file over now would swap the whole tree, and the unsaved 1.5 would be
        // lost with the old one.
        EXPECT_FALSE (first.getTree().hasProperty ("local_gui_logical_width"));
    }

    EXPECT_EQ (readFromDisk (file)["local_gui_scale"], juce::var (1.5));

    // The batch's own write is the newest file: the next poll takes nothing over it.
    first.useTimeSlice();
    EXPECT_EQ (first.getTree()["local_gui_scale"], juce::var (1.5));
}

TEST_F (PreferencesTest, PollsOnTheFileWatcherThreadWhileItExists)
{
    // The thread is never started. Only its list of clients matters here.
    juce::TimeSliceThread thread ("File Watcher");
    {
        Preferences preferences (file, &thread);
        ASSERT_EQ (thread.getNumClients(), 1);
        EXPECT_EQ (thread.getClient (0), &preferences);
    }
    // The destructor has to take the store off the thread; otherwise the thread would keep a
    // pointer to a destroyed client.
    EXPECT_EQ (thread.getNumClients(), 0);
}

} // namespace
} // namespace Quorel
