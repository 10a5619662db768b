#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Standalone
{

/** A line in the window's title bar that says when no audio device or no MIDI input is open, and
    where to choose one; empty and hidden while both are open. It follows the device manager's
    changes (message thread). */
class DeviceNotice : public juce::Label, private juce::ChangeListener
{
public:
    static constexpr const char* noAudioText = "No audio device: see Options";
    static constexpr const char* noMidiText = "No MIDI input: see Options";
    static constexpr const char* noAudioNoMidiText = "No audio device, no MIDI input: see Options";

    /** The device manager must outlive the notice. */
    explicit DeviceNotice (juce::AudioDeviceManager&);
    ~DeviceNotice() override;

    /** Reads the devices again; the device manager's changes call it. */
    void update();

    /** A problem with the settings file, shown before the devices' line for as long as the window is
        open; empty for none. */
    void setSettingsProblem (const juce::String& text);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }
    bool isAnyMidiInputOpen() const;

    juce::AudioDeviceManager& devices;
    juce::String settingsProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceNotice)
};

} // namespace Quorel::Standalone
