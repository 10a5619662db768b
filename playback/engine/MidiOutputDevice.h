#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace Quorel::Playback
{

/** A system MIDI output shared by the engines that send to it; the events of one block collect in
    its buffer. A device that cannot be opened discards what it is given. Opened and closed on the
    message thread; the buffer belongs to the audio thread.
*/
class MidiOutputDevice
{
public:
    /** Where the device's blocks go. */
    class Port
    {
    public:
        virtual ~Port() = default;

        /** Audio thread: sends the block at once. */
        virtual void sendBlockNow (const juce::MidiBuffer& block) noexcept = 0;
    };

    /** The system output of the identifier; empty when it cannot be opened. */
    static std::unique_ptr<Port> openSystemPort (const juce::String& identifier);

    /** A device without a port keeps its blocks to itself. */
    explicit MidiOutputDevice (std::unique_ptr<Port> port);
    ~MidiOutputDevice();

    juce::MidiBuffer& getBuffer() noexcept { return buffer; }
    bool isOpen() const noexcept { return port != nullptr; }

    /** Audio thread: empties the buffer once per block, however many engines share the device. */
    void beginBlock (juce::uint64 blockNumber) noexcept;

    /** Audio thread: sends the collected block now, once per block. */
    void sendCollected (juce::uint64 blockNumber) noexcept;

private:
    juce::MidiBuffer buffer;
    std::unique_ptr<Port> port;
    juce::uint64 clearedBlock = 0, sentBlock = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputDevice)
};

} // namespace Quorel::Playback
