/*
 * Follows the text of a DeviceNotice while an AudioDeviceManager goes from no device to an open
 * one and back to none. SilentDeviceType gives the manager a SilentDevice, which only records
 * being opened and started, so no sound card is needed. The expected texts hold on a machine
 * without MIDI inputs, so both tests skip when anyMidiInputExists finds one.
 */
#include "wrappers/standalone/DeviceNotice.h"

#include <gtest/gtest.h>

namespace Quorel::Standalone
{
namespace
{

/** An output device that opens without hardware, so a device manager can have one open. */
class SilentDevice : public juce::AudioIODevice
{
public:
    SilentDevice() : juce::AudioIODevice ("Silent", "Silent") {}

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }

    // An empty string tells JUCE that the device opened; any text would count as an error and make
    // initialise fail.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped, so this device never asks for an audio block.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }

    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 is binary 11, so channels 0 and 1 are active, matching the two output names.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opened = false, playing = false;
};

class SilentDeviceType : public juce::AudioIODeviceType
{
public:
    SilentDeviceType() : juce::AudioIODeviceType ("Silent") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {"Silent"}; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new SilentDevice(); }
};

bool anyMidiInputExists() { return !juce::MidiInput::getAvailableDevices().isEmpty(); }

TEST (DeviceNoticeTest, SaysWhatIsNotOpenAndFollowsTheDeviceManager)
{
    if (anyMidiInputExists())
        GTEST_SKIP() << "this machine has MIDI inputs; the notice's MIDI half is not predictable here";

    juce::AudioDeviceManager devices;
    // Added before the manager is first used, because it creates the platform's own device types
    // only while its list of types is empty.
    devices.addAudioDeviceType (std::make_unique<SilentDeviceType>());
    DeviceNotice notice (devices);
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getText(), DeviceNotice::noAudioNoMidiText);

    ASSERT_EQ (devices.initialise (0, 2, nullptr, true), juce::String());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    // The manager broadcasts its changes asynchronously, so the message loop has to run before the
    // notice can hear of the new device.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getText(), DeviceNotice::noMidiText);

    // As the settings dialog does when the user chooses no device.
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = {};
    // Choosing no device is not an error: the manager closes the open one and returns an empty
    // string.
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_EQ (devices.getCurrentAudioDevice(), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (notice.getText(), DeviceNotice::noAudioNoMidiText);
}

// The problem stands first, joined to the device text by "; ", and an empty problem takes the
// separator away too. The message loop does not run between the calls and the checks, so
// setSettingsProblem has to update the text at once.
TEST (DeviceNoticeTest, ASettingsProblemIsSaidBeforeTheDevices)
{
    if (anyMidiInputExists())
        GTEST_SKIP() << "this machine has MIDI inputs; the notice's MIDI half is not predictable here";

    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<SilentDeviceType>());
    DeviceNotice notice (devices);
    notice.setSettingsProblem ("Settings unreadable");
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getText(), juce::String ("Settings unreadable; ") + DeviceNotice::noAudioNoMidiText);

    notice.setSettingsProblem ({});
    EXPECT_EQ (notice.getText(), DeviceNotice::noAudioNoMidiText);
}

} // namespace
} // namespace Quorel::Standalone
