#pragma once

#include "playback/sync/SyncHost.h"
#include "state/Browse.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** What live sync reads and changes of this instance; it also follows the Browse colours. */
class LiveSyncHost : public Sync::SyncHost, public State::Browse::Listener
{
public:
    explicit LiveSyncHost (PluginAudioProcessor& owner) : processor (owner) {}

    Core::Sequencer::Project& getProject() override;
    Core::Sequencer::Arrangement* getMainArrangement() override;
    std::optional<Core::MusicTheory::ScaleId> getSelectedScale() override;
    void selectScale (const Core::MusicTheory::ScaleId& scale) override;
    void setAutoSyncParameter (bool on) override;
    void askToDisconnect (std::function<void (int)> done) override;
    juce::File getRegistryFile() override;
    void colourSettingsChanged (State::ColourSettings) override;

private:
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
