/*
 * Runs the plug-in folder scan on real fixture binaries copied into a temporary tree, then reads
 * back the cache, ignore list and log it leaves in the data folder. Several tests call the scan in
 * this process through scan(), which fills the options and names the probe program. The last two
 * go through the probe program itself, once started by a manager and once as a child with --scan,
 * so they steer it by environment variables instead of options. Plug-ins and any damaged list file
 * have to be in place before the scan starts. The ignore list parser is also tested on bare bytes,
 * without a folder.
 */
#include "playback/hosting/PluginFolderScan.h"

#include "playback/hosting/PluginManager.h"
#include "tests/playback/hosting/HostingFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pluginmanager
{
namespace
{

using namespace Testing;

/** The processes whose parent is this one, finished but not waited for (zombies) included. */
int childProcessCount()
{
    int count = 0;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // Read as a stream: the kernel reports its files as empty. The parent's id follows the
        // state, after the command name in parentheses.
        std::ifstream file (entry.getChildFile ("stat").getFullPathName().toStdString());
        std::string stat;
        std::getline (file, stat);
        // Cutting at the last parenthesis copes with command names that hold spaces or parentheses
        // themselves: "71 (my) app) S 42 ..." leaves the fields "S" and "42", so the parent's id
        // is at index 1.
        const auto fields =
            juce::StringArray::fromTokens (juce::String (stat).fromLastOccurrenceOf (")", false, false).trim(), true);
        // A process that ends between the listing and the read, or a directory without a stat
        // file, gives too few fields and is skipped.
        if (fields.size() > 1 && fields[1].getIntValue() == (int) ::getpid())
            ++count;
    }
    return count;
}

/** Waits up to ten seconds for every child process to end and be waited for. */
int childProcessCountOnceSettled()
{
    for (int i = 0; i < 200 && childProcessCount() > 0; ++i)
        juce::Thread::sleep (50);
    // Counted afresh after the loop, so running out of time shows as a non-zero result for the
    // caller to judge.
    return childProcessCount();
}

/** The fixtures installed in a VST3 and a VST2 folder of their own, as a user would install them. */
class PluginFolderScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary file object picks a name without creating anything; creating these folders
        // also creates their common parent.
        ASSERT_TRUE (vst3Folder.createDirectory() && vstFolder.createDirectory() && folder.createDirectory());
        // A VST3 plug-in is a bundle directory and a VST2 one a single file, hence the two loops
        // with different copy calls.
        for (const auto* fixture : {&sineVst3, &gainVst3, &crashVst3})
            ASSERT_TRUE (fixture->pluginFile().copyDirectoryTo (installed (*fixture)));
        for (const auto* fixture : {&sineVst2, &gainVst2})
            ASSERT_TRUE (fixture->pluginFile().copyFileTo (installed (*fixture)));
    }

    // The temporary path has become a directory tree, which the temporary file object's own
    // clean-up of a single file would not remove.
    void TearDown() override { root.getFile().deleteRecursively(); }

    // Where a fixture's copy lies, in the folder of its format. The ignore list and the log are
    // compared with this full path, not with that of the built original.
    juce::File installed (const Fixture& fixture) const
    {
        return (fixture.isVst3 ? vst3Folder : vstFolder).getChildFile (fixture.pluginFile().getFileName());
    }

    // Scans the two fixture folders in this process. The options are built anew for each call, so
    // a setting of one scan does not leak into the next.
    PluginFolderScan::Result scan (const juce::File& probe = juce::File (QUOREL_PLUGIN_PROBE), int timeoutMs = 30000,
                                   const std::function<void (PluginFolderScan::Options&)>& adjust = {})
    {
        PluginFolderScan::Options options;
        options.folder = folder;
        options.probe = probe;
        options.vst3Paths = {vst3Folder.getFullPathName()};
        options.vstPaths = {vstFolder.getFullPathName()};
        options.timeoutMs = timeoutMs;
        // Runs last, so it can override any option set above. Calling an empty function object
        // would throw, and the default is empty.
        if (adjust)
            adjust (options);
        return PluginFolderScan (options).run();
    }

    juce::StringArray cachedFiles() const
    {
        juce::Array<juce::PluginDescription> list;
        juce::String problem;
        // The outcome is dropped here; a test that cares whether the cache parses calls
        // parseCache() itself.
        PluginScanner::parseCache (cacheFile(), list, problem);
        juce::StringArray files;
        for (const auto& description : list)
            files.add (description.pluginFormatName + " " + juce::File (description.fileOrIdentifier).getFileName());
        // Sorting makes the result independent of the order in which plug-ins were found. The
        // case-sensitive order puts "VST " before "VST3", as a space sorts before a digit.
        files.sort (false);
        return files;
    }

    // The lines of the ignore list in file order. A missing file reads as an empty string and so
    // gives an empty array.
    juce::StringArray ignoredFiles() const
    {
        juce::StringArray lines;
        lines.addLines (folder.getChildFile ("plugins64.ignore").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::String log() const { return folder.getChildFile ("plugins64.log").loadFileAsString(); }
    juce::File cacheFile() const { return folder.getChildFile ("plugins64.cache"); }

    // Declared before the folders, which are derived from it while the members are initialised in
    // declaration order.
    juce::TemporaryFile root;
    const juce::File vst3Folder = root.getFile().getChildFile ("vst3");
    const juce::File vstFolder = root.getFile().getChildFile ("vst");
    const juce::File folder = root.getFile().getChildFile ("data");
    // What a complete scan lists, without the crashing fixture. It has to stay in the sort order
    // of cachedFiles(), since the arrays are compared element by element.
    const juce::StringArray allFixtures {"VST libQuorel Fixture Gain.so", "VST libQuorel Fixture Sine.so",
                                         "VST3 Quorel Fixture Gain.vst3", "VST3 Quorel Fixture Sine.vst3"};
};

TEST_F (PluginFolderScanTest, FindsTheFixturesAndListsTheCrashingOneAsBad)
{
    const auto result = scan();

    EXPECT_EQ (cachedFiles(), allFixtures);
    EXPECT_EQ (ignoredFiles(), juce::StringArray {installed (crashVst3).getFullPathName()});
    // All five installed fixtures are probed; the crashing one ends on the ignore list and four
    // reach the cache.
    EXPECT_EQ (result.probed, 5);
    EXPECT_EQ (result.ignored, 1);
    EXPECT_TRUE (log().contains ("PluginScanner::scan() - start"));
    EXPECT_TRUE (log().contains (installed (crashVst3).getFullPathName() + " crashed or failed"));

    // The descriptions are what the framework reads back, with the instrument flag of each.
    juce::Array<juce::PluginDescription> list;
    juce::String problem;
    ASSERT_TRUE (PluginScanner::parseCache (cacheFile(), list, problem));
    // The file name supplies the expected flag: of the fixtures that reach the cache, the two with
    // "Sine" in their names are instruments and the two gains are not.
    for (const auto& description : list)
        EXPECT_EQ (description.isInstrument, description.fileOrIdentifier.contains ("Sine")) << description.name;
}

TEST_F (PluginFolderScanTest, ARescanKeepsTheCacheAndProbesOnlyWhatChanged)
{
    scan();
    const auto text = cacheFile().loadFileAsString();
    // The time is compared as well as the text, because writing identical text again would change
    // the time alone.
    const auto written = cacheFile().getLastModificationTime();

    const auto again = scan();
    // The crashing fixture is not tried again either: the four others are kept from the cache and
    // it stays on the ignore list.
    EXPECT_EQ (again.probed, 0);
    EXPECT_EQ (again.kept, 4);
    EXPECT_EQ (cacheFile().loadFileAsString(), text);
    EXPECT_EQ (cacheFile().getLastModificationTime(), written);
    EXPECT_EQ (ignoredFiles().size(), 1);

    // An updated plug-in is probed again; a removed one leaves the list.
    ASSERT_TRUE (
        installed (gainVst2).setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
    ASSERT_TRUE (installed (sineVst2).deleteFile());
    const auto third = scan();
    // The gain with the new time accounts for the single probe. The deleted file needs none, and
    // the two VST3 entries are kept.
    EXPECT_EQ (third.probed, 1);
    EXPECT_EQ (cachedFiles(), juce::StringArray ({"VST libQuorel Fixture Gain.so", "VST3 Quorel Fixture Gain.vst3",
                                                  "VST3 Quorel Fixture Sine.vst3"}));
}

TEST_F (PluginFolderScanTest, TheProductsOwnPlugInsAreNeverListed)
{
    // Installed under the product's own file name: left out before any probe starts it.
    ASSERT_TRUE (sineVst3.pluginFile().copyDirectoryTo (vst3Folder.getChildFile ("Quorel Dizadada.vst3")));
    ASSERT_TRUE (sineVst2.pluginFile().copyFileTo (vstFolder.getChildFile ("libQuorel Dizadada.so")));
    const auto first = scan();
    // Still five, although seven plug-ins are now installed.
    EXPECT_EQ (first.probed, 5);
    EXPECT_EQ (cachedFiles(), allFixtures);
    EXPECT_EQ (ignoredFiles().size(), 1);

    // Renamed copies are found by their maker, once, and not started again at the next scan.
    const auto byMaker = [] (PluginFolderScan::Options& options) { options.ownManufacturer = "Quorel Test Fixtures"; };
    // Without a cache the four working fixtures have to be probed again. The ignore list stays, so
    // the crashing one is not started, which makes four probes and not five.
    ASSERT_TRUE (cacheFile().deleteFile());
    const auto second = scan (juce::File (QUOREL_PLUGIN_PROBE), 30000, byMaker);
    EXPECT_EQ (second.probed, 4);
    EXPECT_TRUE (cachedFiles().isEmpty());
    // The crashing fixture from the first scan plus the four now recognised by their maker.
    EXPECT_EQ (ignoredFiles().size(), 5);
    EXPECT_TRUE (log().contains ("is this product's own plug-in: left out"));
    EXPECT_EQ (scan (juce::File (QUOREL_PLUGIN_PROBE), 30000, byMaker).probed, 0);
}

// A list file overwritten with unusable text before the scan, and the part of the log line that
// has to report it.
struct DamagedCase
{
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* label;
    const char* file;
    juce::String text;
    const char* logLine;
};

// Found by the test framework through the argument's namespace; failures then show the label and
// not the raw text of the case.
void PrintTo (const DamagedCase& c, std::ostream* os) { *os << c.label; }

class PluginFolderScanDamageTest : public PluginFolderScanTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P (PluginFolderScanDamageTest, ADamagedListFileIsIgnoredAndRebuilt)
{
    const auto& c = GetParam();
    // Written before the first scan, so this is the file the scan reads. Afterwards both lists
    // must equal those of a scan that started from nothing.
    ASSERT_TRUE (folder.getChildFile (c.file).replaceWithText (c.text));

    scan();

    EXPECT_TRUE (log().contains (c.logLine)) << log();
    EXPECT_EQ (cachedFiles(), allFixtures);
    EXPECT_EQ (ignoredFiles(), juce::StringArray {installed (crashVst3).getFullPathName()});
}

INSTANTIATE_TEST_SUITE_P (ListFiles, PluginFolderScanDamageTest,
                          ::testing::Values (DamagedCase {"TruncatedCache", "plugins64.cache",
                                                          "<cachedPlugins><PLUGIN name=\"Cut", "ignored the cache"},
                                             DamagedCase {"CacheOfAnotherProgram", "plugins64.cache",
                                                          "<KNOWNPLUGINS><PLUGIN name=\"x\"/></KNOWNPLUGINS>",
                                                          "ignored the cache"},
                                             DamagedCase {"BinaryCache", "plugins64.cache",
                                                          juce::String ("\x01\x02\x03 not xml"), "ignored the cache"},
                                             DamagedCase {"IgnoreListOfAnotherProgram", "plugins64.ignore",
                                                          "[settings]\nvalue=1\n", "ignored the bad plugins list"}),
                          [] (const auto& row) { return std::string (row.param.label); });

TEST (PluginFolderScanIgnoreList, ReadsPathsAndNamesWhatIsWrongWithAnythingElse)
{
    // One bad line or byte empties the whole list: the relative-line case loses its valid first
    // path too. In the overlong case the bytes C1 86 would decode to 46, the letter F, which UTF-8
    // requires to be written as one byte.
    static const struct
    {
        const char* label;
        // A string with its own length, since one case contains a zero byte: seven characters of
        // path, the zero and the line feed make the 9 given there.
        std::string bytes;
        const char* entries;
        const char* problem;
    } cases[] = {
        {"empty, as a scan without bad plug-ins leaves it", "", "", ""},
        {"two paths and a blank line", "/a/Crash.vst3\n\n/b/libBad.so\n", "/a/Crash.vst3|/b/libBad.so", ""},
        {"a relative line", "/a/Crash.vst3\nCrash.vst3\n", "", "a line is not a plug-in path"},
        {"a zero byte", std::string ("/a/x.so\0\n", 9), "", "not text"},
        {"not UTF-8", "/a/\xff.so\n", "", "not text"},
        {"an overlong UTF-8 form", "/a/\xc1\x86.so\n", "", "not text"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::String problem;
        const auto entries = PluginFolderScan::parseIgnoreList (c.bytes.data(), c.bytes.size(), problem);
        EXPECT_EQ (entries.joinIntoString ("|"), c.entries);
        EXPECT_EQ (problem, c.problem);
    }

    juce::String problem;
    EXPECT_TRUE (PluginFolderScan::parseIgnoreList (nullptr, 0, problem).isEmpty());
    EXPECT_TRUE (problem.isEmpty()) << "an empty file with no bytes at all is an empty list";
}

TEST_F (PluginFolderScanTest, AProbeThatHangsIsStoppedAndItsFileListedAsBad)
{
    const auto hanging = root.getFile().getChildFile ("hanging-probe");
    // With exec the sleeping program takes over the shell's process, so stopping the probe stops
    // the sleeper too and leaves no orphan. The line ending is given because the default carriage
    // return would become part of the interpreter line.
    ASSERT_TRUE (hanging.replaceWithText ("#!/bin/sh\nexec sleep 30\n", false, false, "\n"));
    ASSERT_TRUE (hanging.setExecutePermission (true));
    // Leaves the VST2 gain as the one plug-in to probe, so a single timeout of 300 ms is spent.
    ASSERT_TRUE (vst3Folder.deleteRecursively() && installed (sineVst2).deleteFile());

    const auto start = juce::Time::getMillisecondCounter();
    const auto result = scan (hanging, 300);

    // Ten seconds lies far above the timeout and well below the script's 30 seconds, so passing
    // means that the probe was cut short. The unsigned difference stays right when the counter
    // wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 10000u);
    EXPECT_EQ (result.ignored, 1);
    EXPECT_EQ (ignoredFiles(), juce::StringArray {installed (gainVst2).getFullPathName()});
    EXPECT_TRUE (log().contains ("hung past 300 ms"));
    // Counted at once, without settling: the probe has to be waited for by the time the scan
    // returns.
    EXPECT_EQ (childProcessCount(), 0) << "the stopped probe was not waited for";
}

/** Sets an environment variable for the test's lifetime. */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        // Copied, because a later setenv may invalidate the pointer that getenv returned. Staying
        // empty records that the variable was not set, which differs from being set to an empty
        // string.
        if (const char* current = std::getenv (name))
            previous = juce::String (current);
        ::setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }
    // The pointer is kept without a copy, so the name has to outlive the object; the tests pass
    // string literals.
    const char* name;
    std::optional<juce::String> previous;
};

// The processor's path: the manager starts the installed probe program, which scans the plug-in
// folders (here the fixtures' through VST3_PATH and VST_PATH), and the watcher brings the list in.
TEST_F (PluginFolderScanTest, TheManagerStartsTheInstalledProbeAndPicksUpItsList)
{
    // Set before the manager exists, since a child process takes over the environment as it is
    // when started.
    const ScopedEnvironment home ("HOME", root.getFile().getFullPathName());
    const ScopedEnvironment vst3 ("VST3_PATH", vst3Folder.getFullPathName());
    const ScopedEnvironment vst ("VST_PATH", vstFolder.getFullPathName());
    ASSERT_TRUE (juce::File (QUOREL_PLUGIN_PROBE).copyFileTo (folder.getChildFile ("PluginProbe64.exe")));
    ASSERT_TRUE (folder.getChildFile ("PluginProbe64.exe").setExecutePermission (true));

    TestHost host;
    PluginManager manager (host, folder);
    // There is no cache yet, so the list starts empty. Nothing below asks for a scan, so
    // constructing the manager has to start it.
    EXPECT_TRUE (manager.getKnownPlugins().isEmpty());

    // Waits up to 30 seconds for the log's closing line. Running out of time is not reported here
    // but makes the checks below fail.
    for (int i = 0; i < 600 && !log().contains ("PluginScanner::scan() - end"); ++i)
        juce::Thread::sleep (50);
    manager.getWatcher().checkForChange();
    // The closing line can be logged shortly before the process exits, hence the count with a
    // waiting time.
    EXPECT_EQ (childProcessCountOnceSettled(), 0) << "the finished scan stays behind as a zombie";

    juce::StringArray names;
    for (const auto& description : manager.getKnownPlugins())
        names.add (description.pluginFormatName + " " + juce::File (description.fileOrIdentifier).getFileName());
    for (const auto& expected : allFixtures)
        EXPECT_TRUE (names.contains (expected)) << expected;
}

// The probe program scans a folder only while it holds the folder's own lock file, so a second
// scan started meanwhile leaves the list files alone and nothing lands in the temporary folder.
TEST_F (PluginFolderScanTest, AScanFindingTheFolderLockedLeavesItsFilesAlone)
{
    const ScopedEnvironment home ("HOME", root.getFile().getFullPathName());
    const ScopedEnvironment vst3 ("VST3_PATH", vst3Folder.getFullPathName());
    const ScopedEnvironment vst ("VST_PATH", vstFolder.getFullPathName());
    // A failed assertion in here leaves the lambda and not the test, so the checks after each call
    // still run.
    const auto runScan = [this]
    {
        juce::ChildProcess probe;
        ASSERT_TRUE (probe.start (juce::StringArray {QUOREL_PLUGIN_PROBE, "--scan", folder.getFullPathName()}, 0));
        ASSERT_TRUE (probe.waitForProcessToFinish (60000));
    };

    const auto lockFile = folder.getChildFile (PluginScanner::scanLockFileName);
    // The lock belongs to this open file, so the probe's own attempt conflicts with it.
    // Close-on-exec keeps the child from inheriting the descriptor and with it the lock.
    const int held = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);
    // Has to end by itself while the lock is held: a scan that waited for the lock would run into
    // the 60-second limit.
    runScan();
    ::close (held);
    EXPECT_FALSE (cacheFile().exists()) << "a scan ran while another held the folder";

    // The same call again after closing the descriptor released the lock, so the lock is what made
    // the difference.
    runScan();
    EXPECT_EQ (cachedFiles(), allFixtures);
    EXPECT_FALSE (lockFile.exists()) << "the scan that ran removed its lock file";
}

} // namespace
} // namespace pluginmanager
