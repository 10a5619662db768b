#pragma once

#include "playback/engine/MidiOutputDevice.h"

#include <memory>

namespace pluginmanager
{
class PluginManager;
}

namespace Quorel::Core::Sampler
{
class SoundBankLibrary;
}

namespace Quorel::Core::Sequencer
{
class Arrangement;
}

namespace Quorel::Playback
{

/** What the playback engines need of the plug-in that owns them. The processor implements it;
    tests give a small fake. Functions marked audio are called on the audio thread and must not
    allocate, lock or log.
*/
class PlaybackHost
{
public:
    virtual ~PlaybackHost() = default;

    virtual pluginmanager::PluginManager* getPluginManager() { return nullptr; }
    virtual Core::Sampler::SoundBankLibrary* getSoundBankLibrary() { return nullptr; }
    virtual std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() { return {}; }

    /** "default_instrument_no_sound" is on: new track engines start without an instrument. */
    virtual bool isDefaultInstrumentNoSound() const { return false; }

    /** Whether a newly built plug-in shows its editor; off in headless use. */
    virtual bool shouldOpenPluginEditors() const { return false; }

    /** Audio: "disable_external_midi_output" is on, so device outputs stay silent. */
    virtual bool isExternalMidiOutputDisabled() const noexcept { return false; }

    /** The port a MIDI output device of the identifier sends to; empty when none opens. */
    virtual std::unique_ptr<MidiOutputDevice::Port> openMidiOutput (const juce::String& identifier)
    {
        return MidiOutputDevice::openSystemPort (identifier);
    }

    /** Audio: the keyboard display of the notes the engines sound. */
    virtual void clearSoundingKeys() noexcept {}
    virtual void setSoundingKey (int /*note*/) noexcept {}
};

} // namespace Quorel::Playback
