#include "playback/engine/MidiOutputDevice.h"

#include <utility>

namespace Quorel::Playback
{

namespace
{
constexpr int reservedBytes = 1 << 20;
}

MidiOutputDevice::MidiOutputDevice (const juce::String& identifier)
{
    buffer.ensureSize (reservedBytes);

    if (identifier.isNotEmpty())
        output = juce::MidiOutput::openDevice (identifier);

    if (output != nullptr)
        output->startBackgroundThread();
}

MidiOutputDevice::~MidiOutputDevice()
{
    if (output != nullptr)
        output->stopBackgroundThread();
}

void MidiOutputDevice::beginBlock (juce::uint64 blockNumber) noexcept
{
    if (std::exchange (clearedBlock, blockNumber) != blockNumber)
        buffer.clear();
}

void MidiOutputDevice::sendCollected (juce::uint64 blockNumber) noexcept
{
    if (std::exchange (sentBlock, blockNumber) == blockNumber)
        return;

    if (output != nullptr && !buffer.isEmpty())
        output->sendBlockOfMessagesNow (buffer);
}

} // namespace Quorel::Playback
