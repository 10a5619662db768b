/*
 * Turns the state of the audio device and the MIDI inputs into one line of text. The constructor,
 * each change message and setSettingsProblem lead to update, which rebuilds the whole line and
 * hides the label when nothing is left to say.
 */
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

    const juce::String devicesText =
        audioOpen ? (midiOpen ? "" : noMidiText) : (midiOpen ? noAudioText : noAudioNoMidiText);
    // The separator appears only when both parts have text; otherwise joining them just yields the
    // one that has, or nothing.
    const auto text = settingsProblem.isEmpty() || devicesText.isEmpty() ? settingsProblem + devicesText
                                                                         : settingsProblem + "; " + devicesText;
    setText (text, juce::dontSendNotification);
    setVisible (text.isNotEmpty());
}

void DeviceNotice::setSettingsProblem (const juce::String& text)
{
    settingsProblem = text;
    update();
}

bool DeviceNotice::isAnyMidiInputOpen() const
{
    // Goes through the inputs present now, so an enabled input that has been unplugged does not
    // count.
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (devices.isMidiInputDeviceEnabled (input.identifier))
            return true;
    return false;
}

} // namespace Quorel::Standalone
