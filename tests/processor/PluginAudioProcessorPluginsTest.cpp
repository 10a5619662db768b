/*
 * Runs a whole processor against a plug-in cache written beforehand and checks that hosted
 * plug-ins can be looked up, built and have their states carried between engines. Each test
 * redirects the data folder to a scoped root, writes the cache there and only then constructs the
 * processor. The second test goes on to the engines of two tracks: it serialises one engine's
 * plug-in states to bytes, hands them to the other and reads parameter values back to see what
 * arrived.
 */
#include "playback/hosting/PluginManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/hosting/PluginInstance.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Arrangement.h"
#include "tests/playback/hosting/HostingFixtures.h"
#include "tests/support/ScopedDataRoot.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

// A saved session names its hosted plug-ins by identifier, so the known list must be there as soon
// as the processor is, and plug-ins built after prepareToPlay run at the host's rate.
TEST (PluginAudioProcessorPluginsTest, TheKnownPluginsAreThereAtStartUpAndBuiltAtTheHostsRate)
{
    // Each test has a data folder of its own: the two write the same cache file.
    const ::Quorel::Testing::ScopedDataRoot dataRoot;
    const auto folder = DataFolders::getApplicationDataFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto cache = folder.getChildFile (pluginmanager::PluginScanner::cacheFileName);
    const auto gain = pluginmanager::Testing::describe (pluginmanager::Testing::gainVst3);
    // The cache has to be on disk before the processor is constructed, because the lookup below
    // follows with no scan requested in between.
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

// An engine's plug-in tree holds a state for every insert slot with a plug-in and one for a hosted
// instrument, and gives each back to the same slot of another engine.
TEST (PluginAudioProcessorPluginsTest, TheEnginesPluginTreeCarriesTheHostedStates)
{
    const ::Quorel::Testing::ScopedDataRoot dataRoot;
    const auto folder = DataFolders::getApplicationDataFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto cache = folder.getChildFile (pluginmanager::PluginScanner::cacheFileName);
    const auto gain = pluginmanager::Testing::describe (pluginmanager::Testing::gainVst3);
    const auto sine = pluginmanager::Testing::describe (pluginmanager::Testing::sineVst3);
    ASSERT_TRUE (pluginmanager::Testing::writeCache (cache, {gain, sine}));

    PluginAudioProcessor processor (Edition::midi());
    processor.prepareToPlay (48000.0, 256);
    auto* arrangement = processor.getMainArrangement();
    ASSERT_NE (arrangement, nullptr);
    const auto notify = Core::Sequencer::ActionContext::notifyOnly();
    const auto firstTrack = arrangement->createTrack ({false, "First", {}, false}, notify);
    const auto secondTrack = arrangement->createTrack ({false, "Second", {}, false}, notify);
    const auto engines = processor.getPlaybackEngineManager();
    auto* source = engines->getEngineForTrack (firstTrack);
    auto* target = engines->getEngineForTrack (secondTrack);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);
    // The check for an empty tree below needs a source that hosts no instrument.
    source->setInstrumentId ({});

    // Parses the engine's bytes back into a tree. Each call takes a new snapshot, so a tree
    // already read does not follow later parameter changes.
    const auto treeOf = [] (Playback::PlaybackEngine& engine)
    {
        const auto bytes = engine.makePluginTree();
        return juce::ValueTree::readFromData (bytes.data(), bytes.size());
    };
    // A missing instance reads as -1, outside the normalised range of 0 to 1, so an empty slot
    // fails the comparison instead of dereferencing null.
    const auto levelOf = [] (pluginmanager::PluginInstance* instance)
    { return instance != nullptr ? instance->getPlugin()->getParameters()[0]->getValue() : -1.0f; };

    EXPECT_EQ (treeOf (*source).getType().toString(), "plugin_tree");
    EXPECT_EQ (treeOf (*source).getNumProperties(), 0) << "nothing hosted, nothing written";

    const auto gainId = gain.createIdentifierString();
    // Slots 1 and 3 leave gaps around them, so states numbered by loading order instead of by slot
    // would land under the wrong keys.
    for (const int slot : {1, 3})
    {
        source->setInsertId (gainId, slot);
        ASSERT_NE (source->getInsertPlugin (slot), nullptr);
    }
    // Slot 3 is left at its initial 0.5, so the three states hold 0.25, 0.5 and 0.75 and a mix-up
    // between them shows.
    source->getInsertPlugin (1)->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.25f);
    source->setInstrumentId (sine.createIdentifierString());
    ASSERT_NE (source->getInstrumentPlugin(), nullptr);
    source->getInstrumentPlugin()->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.75f);

    const auto tree = treeOf (*source);
    for (const auto* key : {"ext_inst_state", "1", "3"})
        EXPECT_NE (tree.getProperty (key).getBinaryData(), nullptr) << key;
    for (const auto* key : {"0", "2", "4"})
        EXPECT_FALSE (tree.hasProperty (key)) << key;

    // The target gets the same plug-ins in the same slots before the restore, so that each state
    // has an instance to go to.
    target->setInstrumentId (sine.createIdentifierString());
    for (const int slot : {1, 3})
        target->setInsertId (gainId, slot);
    target->restorePluginStates (source->makePluginTree());
    EXPECT_FLOAT_EQ (levelOf (target->getInstrumentPlugin()), 0.75f);
    EXPECT_FLOAT_EQ (levelOf (target->getInsertPlugin (1)), 0.25f);
    EXPECT_FLOAT_EQ (levelOf (target->getInsertPlugin (3)), 0.5f);

    // A tree of another type is not read.
    source->getInsertPlugin (1)->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.9f);
    // The foreign tree holds a real state for slot 1, the one with 0.25. The slot now stands at
    // 0.9, so reading the tree in spite of its type would pull it back to 0.25.
    juce::ValueTree foreign ("live_state");
    foreign.setProperty ("1", tree.getProperty ("1"), nullptr);
    juce::MemoryOutputStream stream;
    foreign.writeToStream (stream);
    const auto* data = static_cast<const unsigned char*> (stream.getData());
    source->restorePluginStates (std::vector<unsigned char> (data, data + stream.getDataSize()));
    EXPECT_FLOAT_EQ (levelOf (source->getInsertPlugin (1)), 0.9f);
    cache.deleteFile();
}

} // namespace
} // namespace Quorel::Plugin
