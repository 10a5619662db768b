#include "playback/hosting/PluginManager.h"
#include "processor/PluginAudioProcessor.h"

#include "processor/preferences/DataFolders.h"
#include "tests/playback/hosting/HostingFixtures.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

// A saved session names its hosted plug-ins by identifier, so the known list must be there as soon
// as the processor is, and plug-ins built after prepareToPlay run at the host's rate.
TEST (PluginAudioProcessorPluginsTest, TheKnownPluginsAreThereAtStartUpAndBuiltAtTheHostsRate)
{
    const auto folder = DataFolders::getApplicationDataFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto cache = folder.getChildFile (pluginmanager::PluginScanner::cacheFileName);
    const auto gain = pluginmanager::Testing::describe (pluginmanager::Testing::gainVst3);
    ASSERT_TRUE (pluginmanager::Testing::writeCache (cache, {gain}));

    PluginAudioProcessor processor (Edition::midi());
    auto* manager = processor.getPluginManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_TRUE (manager->getDescriptionForIdentifier (gain.createIdentifierString()).has_value());

    processor.prepareToPlay (48000.0, 256);
    const auto instance = manager->buildPlugin (gain);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getPlugin()->getSampleRate(), 48000.0);
    EXPECT_EQ (instance->getPlugin()->getBlockSize(), 256);
    cache.deleteFile();
}

} // namespace
} // namespace Quorel::Plugin
