/*
 * Exercises a watcher on a temporary file through a counter that its change callback raises. A
 * file present when the watcher is made does not count; a later creation, rewrite or new
 * modification time counts once, and a deletion not at all. The first three tests call
 * checkForChange() themselves, while the last leaves that to the timer.
 */
#include "playback/hosting/FileWatcher.h"

#include <gtest/gtest.h>

namespace pluginmanager
{
namespace
{

class FileWatcherTest : public ::testing::Test
{
protected:
    juce::TemporaryFile temporary;
    const juce::File file = temporary.getFile();
    int changes = 0;

    std::unique_ptr<FileWatcher> watch()
    {
        auto watcher = std::make_unique<FileWatcher> (file);
        // The callback holds the fixture's pointer, so the watcher must not outlive the test; each
        // test keeps it in a local.
        watcher->onChange = [this] { ++changes; };
        return watcher;
    }

    // A failed assertion leaves only this helper; the calling test runs on, marked as failed.
    void setTime (int64_t millis) { ASSERT_TRUE (file.setLastModificationTime (juce::Time (millis))); }

    void TearDown() override { file.deleteFile(); }
};

TEST_F (FileWatcherTest, AFileThereAtTheStartCountsAsSeen)
{
    ASSERT_TRUE (file.replaceWithText ("a"));
    auto watcher = watch();
    watcher->checkForChange();
    EXPECT_EQ (changes, 0);
}

TEST_F (FileWatcherTest, ReplacingOrTouchingTheFileReportsItOnce)
{
    ASSERT_TRUE (file.replaceWithText ("a"));
    // Fixed times ten seconds apart keep the two writes distinct however fast they follow each
    // other.
    setTime (1'600'000'000'000);
    auto watcher = watch();

    ASSERT_TRUE (file.replaceWithText ("b"));
    setTime (1'600'000'010'000);
    watcher->checkForChange();
    watcher->checkForChange();
    EXPECT_EQ (changes, 1);

    // The same content with a new time counts as a change.
    setTime (1'600'000'020'000);
    watcher->checkForChange();
    EXPECT_EQ (changes, 2);
}

TEST_F (FileWatcherTest, AFileMadeLaterIsReportedAndADeletedOneIsNot)
{
    auto watcher = watch();
    watcher->checkForChange();
    EXPECT_EQ (changes, 0);

    ASSERT_TRUE (file.replaceWithText ("a"));
    watcher->checkForChange();
    EXPECT_EQ (changes, 1);

    ASSERT_TRUE (file.deleteFile());
    watcher->checkForChange();
    EXPECT_EQ (changes, 1);
}

TEST_F (FileWatcherTest, TheTimerChecksWithinItsInterval)
{
    auto watcher = watch();
    ASSERT_TRUE (file.replaceWithText ("a"));
    // The timer is the only caller here: run the message loop a little longer than one interval.
    for (int i = 0; i < 50 && changes == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // After 50 rounds of 100 ms, about five seconds, a silent timer fails here with 0.
    EXPECT_EQ (changes, 1);
}

} // namespace
} // namespace pluginmanager
