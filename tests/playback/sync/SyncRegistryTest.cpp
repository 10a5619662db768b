/*
 * Runs the registry against real files in a temporary folder and checks both its return values and
 * what is left on disk. Entries are added, read and removed through one registry object, while the
 * tests look at the XML, the file mode and the lock file directly. A forked child and a lock taken
 * by the test stand in for other processes, so the code needs POSIX calls.
 */
#include "playback/sync/SyncRegistry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Quorel::Sync
{
namespace
{
class SyncRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    // The entry carries the pid of the test process, which is alive, so it is not dropped as
    // stale. The secret follows from the port: 4001 gives "secret4001".
    static SyncRegistry::Entry entry (int port) { return {port, "secret" + juce::String (port), ::getpid()}; }

    // createTempFile only picks an unused name, so the directory has to be made here. The members
    // below are built from this one and must stay declared after it.
    juce::File folder = []
    {
        auto f = juce::File::createTempFile ("sync-registry");
        f.createDirectory();
        return f;
    }();
    // The "sub" folder does not exist yet, so the first add also has to create the parent folder.
    juce::File file = folder.getChildFile ("sub").getChildFile (SyncRegistry::fileName);
    SyncRegistry registry {file};
};

TEST_F (SyncRegistryTest, TheFirstEntryCreatesAFileOnlyTheUserCanRead)
{
    ASSERT_TRUE (registry.add (entry (4000)));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "serverListTree");
    EXPECT_EQ (xml->getIntAttribute ("sync_leader"), -1);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "serverTree");
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("serverPort"), 4000);

    struct stat status
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    // The mask removes the file-type bits and leaves the permissions: 0600 is read and write for
    // the owner and nothing for others.
    EXPECT_EQ (status.st_mode & 0777, 0600u);
}

TEST_F (SyncRegistryTest, APortIsListedOnceAndTheLastToLeaveDeletesTheFile)
{
    ASSERT_TRUE (registry.add (entry (4000)));
    // Adding port 4000 again succeeds but must not make a second entry, hence two entries after
    // three adds.
    ASSERT_TRUE (registry.add (entry (4000)));
    ASSERT_TRUE (registry.add (entry (4001)));

    auto contents = registry.read();
    ASSERT_TRUE (contents.has_value());
    ASSERT_EQ (contents->entries.size(), 2u);
    EXPECT_EQ (contents->find (4001)->secret, "secret4001");

    ASSERT_TRUE (registry.setLeader (4001));
    ASSERT_TRUE (registry.remove (4001));
    contents = registry.read();
    ASSERT_TRUE (contents.has_value());
    EXPECT_EQ (contents->entries.size(), 1u);
    EXPECT_EQ (contents->leaderPort, 4001) << "leaving does not touch the leader";

    // The leader is still set to 4001 at this point. The file goes with the last entry, whatever
    // leader it names.
    ASSERT_TRUE (registry.remove (4000));
    EXPECT_FALSE (file.exists());
}

TEST_F (SyncRegistryTest, EntriesOfEndedProcessesAreDropped)
{
    // A child process that has ended stands for a crashed instance.
    const auto pid = ::fork();
    // _exit ends the child at once, without running the exit handlers it inherited from the test
    // program.
    if (pid == 0)
        ::_exit (0);
    ASSERT_GT (pid, 0);
    // The child has to be waited for: until then it stays a zombie and its pid still exists.
    int status = 0;
    ::waitpid (pid, &status, 0);

    ASSERT_TRUE (registry.add ({5000, "dead", pid}));
    ASSERT_TRUE (registry.add (entry (4000)));

    const auto contents = registry.read();
    ASSERT_TRUE (contents.has_value());
    ASSERT_EQ (contents->entries.size(), 1u);
    EXPECT_EQ (contents->entries[0].port, 4000);

    ASSERT_TRUE (registry.remove (4000));
    EXPECT_FALSE (file.exists()) << "a stale entry does not keep the file alive";
}

TEST_F (SyncRegistryTest, FilesThatAreNoRegistryAreLeftAlone)
{
    // The second text is well-formed and even has a sync_leader attribute, but its root tag is
    // another one. The attribute alone does not make a file a registry.
    for (const auto* text : {"not xml at all <", "<?xml version=\"1.0\"?><other sync_leader=\"5\"/>"})
    {
        SCOPED_TRACE (text);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));

        EXPECT_FALSE (registry.add (entry (4000)));
        EXPECT_FALSE (registry.setLeader (4000));
        EXPECT_FALSE (registry.remove (4000));
        EXPECT_FALSE (registry.read().has_value());
        EXPECT_EQ (file.loadFileAsString(), text);
    }
}

TEST_F (SyncRegistryTest, AnInstructionInsideTextIsReadAtOnce)
{
    // The framework's own parser never finishes this file.
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<serverListTree sync_leader=\"5\">x<?p?>y</serverListTree>"));

    const auto read = registry.read();
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->leaderPort, 5);
}

TEST_F (SyncRegistryTest, ABusyLockTimesOutAndChangesNothing)
{
    ASSERT_TRUE (registry.add (entry (4000)));
    const auto before = file.loadFileAsString();

    // The lock is taken on a file beside the registry, not on the registry itself. The name has to
    // match the one the registry locks, or the calls below would not be held up.
    const auto lockPath = file.getSiblingFile (file.getFileName() + ".lock").getFullPathName();
    const auto handle = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE (handle, 0);
    // flock belongs to the open file description, so this handle also blocks another open of the
    // same file within this process. No second process is needed.
    ASSERT_EQ (::flock (handle, LOCK_EX), 0);

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (registry.add (entry (4001)));
    EXPECT_FALSE (registry.setLeader (4000));
    EXPECT_FALSE (registry.read().has_value());
    // Each of the three calls may wait for the full timeout, and 500 ms are added as slack.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3u * SyncRegistry::lockTimeoutMs + 500u);
    EXPECT_EQ (file.loadFileAsString(), before);

    ::flock (handle, LOCK_UN);
    ::close (handle);
    EXPECT_TRUE (registry.add (entry (4001)));
}

TEST_F (SyncRegistryTest, AConditionalLeaderChangeNeedsTheExpectedLeader)
{
    ASSERT_TRUE (registry.add (entry (4000)));
    ASSERT_TRUE (registry.setLeader (4000));

    // The second argument is the leader the caller expects. It is 4999 here while 4000 is set, so
    // nothing changes; with 4000 the same call goes through and sets -1, the value of a registry
    // without a leader.
    EXPECT_FALSE (registry.setLeader (-1, 4999));
    EXPECT_EQ (registry.read()->leaderPort, 4000);
    EXPECT_TRUE (registry.setLeader (-1, 4000));
    EXPECT_EQ (registry.read()->leaderPort, -1);
}

} // namespace
} // namespace Quorel::Sync
