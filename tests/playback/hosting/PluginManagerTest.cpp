/*
 * Exercises PluginManager through the cache file it reads: loading and reloading the list, looking
 * up descriptions, and building and preparing plug-ins from it. Tests write the cache first and
 * then construct the manager, because the list is read at construction; a later change is picked
 * up through the watcher. Each test has a temporary folder of its own, so no list carries over.
 * The last test covers the free function isFileWritable(), which needs no manager.
 */
#include "playback/hosting/PluginManager.h"

#include "tests/playback/hosting/HostingFixtures.h"

#include <gtest/gtest.h>

namespace pluginmanager
{
namespace
{

using namespace Testing;

class PluginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File cacheFile() const { return folder.getChildFile ("plugins64.cache"); }

    juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
    TestHost host;
};

TEST_F (PluginManagerTest, TheListIsLoadedAtStartUpAndAgainWhenTheCacheChanges)
{
    ASSERT_TRUE (writeCache (cacheFile(), {describe (sineVst3)}));
    PluginManager manager (host, folder);
    ASSERT_EQ (manager.getKnownPlugins().size(), 1);

    ASSERT_TRUE (writeCache (cacheFile(), {describe (sineVst3), describe (gainVst3)}));
    // Both writes can fall into the same tick of the file system's clock. A time one hour ahead
    // makes the change visible in any case.
    ASSERT_TRUE (cacheFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
    manager.getWatcher().checkForChange();
    ASSERT_EQ (manager.getKnownPlugins().size(), 2);
    // The second entry of the file is the second of the list, so file order is kept.
    EXPECT_EQ (manager.getKnownPlugins()[1].name, describe (gainVst3).name);
}

TEST_F (PluginManagerTest, IdentifierLookUp)
{
    const auto sine = describe (sineVst3);
    {
        // There is no cache file at this point, so the look-up runs on an empty list.
        const PluginManager empty (host, folder);
        EXPECT_FALSE (empty.getDescriptionForIdentifier (sine.createIdentifierString()).has_value());
    }

    // The wanted description comes second, so a look-up that just took the first entry would fail.
    ASSERT_TRUE (writeCache (cacheFile(), {describe (gainVst3), sine}));
    const PluginManager manager (host, folder);
    const auto found = manager.getDescriptionForIdentifier (sine.createIdentifierString());
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->fileOrIdentifier, sine.fileOrIdentifier);
    EXPECT_FALSE (manager.getDescriptionForIdentifier ("VST3-Nothing-1-2").has_value());
}

TEST_F (PluginManagerTest, TheUniqueIdAloneDecidesAndTheFirstInListOrderIsBuilt)
{
    const auto gain = describe (gainVst2);
    auto sine = describe (sineVst3);
    // Two different plug-ins now share one id. The VST2 gain is first in the list, so asking for
    // the VST3 sine has to give the gain, which the format name tells apart.
    sine.uniqueId = gain.uniqueId;
    ASSERT_TRUE (writeCache (cacheFile(), {gain, sine}));
    PluginManager manager (host, folder);

    const auto instance = manager.buildPlugin (sine);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getPlugin()->getPluginDescription().pluginFormatName, "VST");
}

TEST_F (PluginManagerTest, PluginsArePreparedAtTheStoredRateAndBlockSize)
{
    const auto gain = describe (gainVst3);
    ASSERT_TRUE (writeCache (cacheFile(), {gain}));
    PluginManager manager (host, folder);

    auto before = manager.buildPlugin (gain);
    ASSERT_NE (before, nullptr);
    // Until a rate and block size are set, plug-ins are prepared at 44.1 kHz with blocks of 4096.
    EXPECT_EQ (before->getPlugin()->getSampleRate(), 44100.0);
    EXPECT_EQ (before->getPlugin()->getBlockSize(), 4096);

    manager.setSampleRateAndBlockSize (48000.0, 256);
    auto after = manager.buildPlugin (gain);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getPlugin()->getSampleRate(), 48000.0);
    EXPECT_EQ (after->getPlugin()->getBlockSize(), 256);
}

TEST_F (PluginManagerTest, AnInsertGetsOneStereoInputAndOneStereoOutputBus)
{
    for (const auto* fixture : {&gainVst3, &gainVst2})
    {
        SCOPED_TRACE (fixture->label);
        const auto gain = describe (*fixture);
        ASSERT_TRUE (writeCache (cacheFile(), {gain}));
        // A new manager for each round, so it reads the cache just overwritten and its largest
        // counts come from this fixture alone.
        PluginManager manager (host, folder);
        const auto instance = manager.buildPlugin (gain);
        ASSERT_NE (instance, nullptr);
        auto& plugin = *instance->getPlugin();
        EXPECT_EQ (plugin.getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
        EXPECT_EQ (plugin.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
        // Counted in channels and not in buses: one stereo bus counts as 2.
        EXPECT_EQ (manager.getLargestInputCount(), 2);
        EXPECT_EQ (manager.getLargestOutputCount(), 2);
    }
}

TEST_F (PluginManagerTest, ABuildThatCannotSucceedGivesNothing)
{
    const auto gain = describe (gainVst3);
    auto gone = describe (sineVst2);
    // In the list but without a file behind it, so the look-up succeeds and loading fails. The
    // unknown id below matches no entry and fails one step earlier.
    gone.fileOrIdentifier = folder.getChildFile ("libGone.so").getFullPathName();
    ASSERT_TRUE (writeCache (cacheFile(), {gain, gone}));
    PluginManager manager (host, folder);

    auto unknown = gain;
    unknown.uniqueId = 12345;
    EXPECT_EQ (manager.buildPlugin (unknown), nullptr);
    EXPECT_EQ (manager.buildPlugin (gone), nullptr);

    // The gain itself can be built, so here the block size of zero is what prevents it.
    manager.setSampleRateAndBlockSize (48000.0, 0);
    EXPECT_EQ (manager.buildPlugin (gain), nullptr);
}

TEST_F (PluginManagerTest, FileWritability)
{
    const auto file = folder.getChildFile ("chords.xml");
    EXPECT_FALSE (isFileWritable (juce::File()));

    const auto nested = folder.getChildFile ("new").getChildFile ("chords.xml");
    // The parent folder does not exist yet; the check creates it, as the next line confirms.
    // Asking is therefore not free of side effects.
    EXPECT_TRUE (isFileWritable (nested));
    EXPECT_TRUE (nested.getParentDirectory().isDirectory());

    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_TRUE (isFileWritable (file));
    ASSERT_TRUE (file.setReadOnly (true));
    if (::geteuid() != 0) // root writes read-only files
    {
        EXPECT_FALSE (isFileWritable (file));
    }
}

} // namespace
} // namespace pluginmanager
