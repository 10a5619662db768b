/*
 * Gathers the MIDI of one audio block from several engines and hands it to the port once. In each
 * block beginBlock must run before an engine adds events, and sendCollected after the last one
 * has; the block number turns repeated calls into no-ops.
 */
#include "playback/engine/MidiOutputDevice.h"

#include <utility>

namespace Quorel::Playback
{

namespace
{
constexpr int reservedBytes = 1 << 20;

/** A system output, sending from its own background thread as the framework provides. */
class SystemPort : public MidiOutputDevice::Port
{
public:
    explicit SystemPort (std::unique_ptr<juce::MidiOutput> opened) : output (std::move (opened))
    {
        output->startBackgroundThread();
    }

    ~SystemPort() override { output->stopBackgroundThread(); }

    void sendBlockNow (const juce::MidiBuffer& block) noexcept override { output->sendBlockOfMessagesNow (block); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

std::unique_ptr<MidiOutputDevice::Port> MidiOutputDevice::openSystemPort (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return {};

    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemPort> (std::move (output));

    return {};
}

MidiOutputDevice::MidiOutputDevice (std::unique_ptr<Port> opened) : port (std::move (opened))
{
    // Reserved up front, so that adding events on the audio thread need not allocate until this
    // size is exceeded.
    buffer.ensureSize (reservedBytes);
}

MidiOutputDevice::~MidiOutputDevice() = default;

void MidiOutputDevice::beginBlock (juce::uint64 blockNumber) noexcept
{
    if (std::exchange (clearedBlock, blockNumber) != blockNumber)
        buffer.clear();
}

void MidiOutputDevice::sendCollected (juce::uint64 blockNumber) noexcept
{
    // sentBlock starts at 0, so block numbers have to start above 0 for the first block to be
    // sent.
    if (std::exchange (sentBlock, blockNumber) == blockNumber)
        return;

    if (port != nullptr && !buffer.isEmpty())
        port->sendBlockNow (buffer);
}

} // namespace Quorel::Playback
