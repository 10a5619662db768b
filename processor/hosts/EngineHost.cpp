/*
 * Passes the playback engines' requests on to the processor, which holds the real objects and
 * settings. Switches are float parameters read as on above 0.5. The keys the engines sound are
 * marked in the keyboard state under an owner number of their own.
 */
#include "processor/hosts/EngineHost.h"

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

EngineHost::EngineHost (PluginAudioProcessor& owner) :
    processor (owner), noSoundId (ParameterIds::defaultInstrumentNoSound),
    externalMidiOffId (ParameterIds::disableExternalMidiOutput)
{
}

pluginmanager::PluginManager* EngineHost::getPluginManager() { return processor.getPluginManager(); }

// The processor returns a reference here, so the pointer is not null.
Core::Sampler::SoundBankLibrary* EngineHost::getSoundBankLibrary() { return &processor.getSoundBankLibrary(); }

std::shared_ptr<Core::Sequencer::Arrangement> EngineHost::getMainArrangement()
{
    return processor.getFixedArrangements()[FixedArrangements::arrange];
}

bool EngineHost::isDefaultInstrumentNoSound() const
{
    return processor.getParameterManager().getValue (noSoundId) > 0.5f;
}

bool EngineHost::shouldOpenPluginEditors() const { return processor.hasEditor(); }

bool EngineHost::isExternalMidiOutputDisabled() const noexcept
{
    return processor.getParameterManager().getValue (externalMidiOffId) > 0.5f;
}

void EngineHost::clearSoundingKeys() noexcept
{
    // Names just this owner, so the keys LiveHost marks as played under owner 1 are not part of
    // the request.
    processor.getKeyboardStateManager().setAllKeysState (soundingKeyOwner, false);
}

void EngineHost::setSoundingKey (int note) noexcept
{
    processor.getKeyboardStateManager().setKeyState (note, soundingKeyOwner, true);
}

} // namespace Quorel::Plugin
