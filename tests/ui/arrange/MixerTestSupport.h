#pragma once

#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/hosting/PluginScanner.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Arrangement.h"

#include "tests/playback/hosting/HostingFixtures.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <memory>

namespace Quorel::UI::Testing
{

/** A data folder whose plug-in list knows the gain and sine fixture plug-ins, so that the
    processors made while it lives host them as real plug-ins. */
struct KnownFixturePlugins
{
    KnownFixturePlugins()
    {
        ::Quorel::DataFolders::getApplicationDataFolder().createDirectory();
        pluginmanager::Testing::writeCache (cache(), {gain, sine});
    }

    juce::File cache() const
    {
        return ::Quorel::DataFolders::getApplicationDataFolder().getChildFile (
            pluginmanager::PluginScanner::cacheFileName);
    }
    /** Later processors no longer know the fixtures. */
    void forget() const { cache().deleteFile(); }

    juce::String gainId() const { return gain.createIdentifierString(); }
    juce::String sineId() const { return sine.createIdentifierString(); }

    ::Quorel::Testing::ScopedDataRoot dataRoot;
    juce::PluginDescription gain = pluginmanager::Testing::describe (pluginmanager::Testing::gainVst3);
    juce::PluginDescription sine = pluginmanager::Testing::describe (pluginmanager::Testing::sineVst3);
};

/** The preview processor (master track and "Keys") with the fixture plug-ins known. */
struct MixerFixture
{
    using Engine = ::Quorel::Playback::PlaybackEngine;

    Plugin::PluginAudioProcessor& processor() { return *preview->processor; }
    Core::Sequencer::Arrangement& main() { return *processor().getMainArrangement(); }
    std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> engines()
    {
        return processor().getPlaybackEngineManager();
    }
    Engine& engineOf (unsigned int trackUid) { return *engines()->getEngineForTrack (trackUid); }
    Engine& keys() { return engineOf (preview->keysUid); }
    Engine& master() { return engineOf (preview->masterUid); }
    unsigned int addTrack (const juce::String& name)
    {
        return main().createTrack ({false, name.toStdString()}, Core::Sequencer::ActionContext::notifyOnly());
    }

    KnownFixturePlugins plugins;
    std::unique_ptr<PreviewProcessor> preview = std::make_unique<PreviewProcessor>();
};

} // namespace Quorel::UI::Testing
