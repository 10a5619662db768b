#pragma once

#include "playback/engine/PlaybackHost.h"

#include <juce_core/juce_core.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** What the playback engines need of the processor. */
class EngineHost : public ::Quorel::Playback::PlaybackHost
{
public:
    explicit EngineHost (PluginAudioProcessor& owner);

    pluginmanager::PluginManager* getPluginManager() override;
    Core::Sampler::SoundBankLibrary* getSoundBankLibrary() override;
    std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() override;
    bool isDefaultInstrumentNoSound() const override;
    bool shouldOpenPluginEditors() const override;
    bool isExternalMidiOutputDisabled() const noexcept override;
    void clearSoundingKeys() noexcept override;
    void setSoundingKey (int note) noexcept override;

    /** The keyboard state owner of the notes the playback engines sound. */
    static constexpr int soundingKeyOwner = 2;

private:
    PluginAudioProcessor& processor;
    // Made here, so that the audio thread never builds a string.
    const juce::String noSoundId, externalMidiOffId;
};

} // namespace Quorel::Plugin
