#include "wrappers/standalone/DeviceNotice.h"

namespace Quorel::Standalone
{

DeviceNotice::DeviceNotice (juce::AudioDeviceManager& devicesToWatch) :
    juce::Label ("deviceNotice"), devices (devicesToWatch)
{
    setColour (juce::Label::textColourId, juce::Colour (0xffffc857));
    setJustificationType (juce::Justification::centredLeft);
    setInterceptsMouseClicks (false, false);
    devices.addChangeListener (this);
    update();
}

DeviceNotice::~DeviceNotice() { devices.removeChangeListener (this); }

void DeviceNotice::update()
{
    const bool audioOpen = devices.getCurrentAudioDevice() != nullptr;
    const bool midiOpen = isAnyMidiInputOpen();

    const char* text = audioOpen ? (midiOpen ? "" : noMidiText) : (midiOpen ? noAudioText : noAudioNoMidiText);
    setText (text, juce::dontSendNotification);
    setVisible (!(audioOpen && midiOpen));
}

bool DeviceNotice::isAnyMidiInputOpen() const
{
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (devices.isMidiInputDeviceEnabled (input.identifier))
            return true;
    return false;
}

} // namespace Quorel::Standalone
