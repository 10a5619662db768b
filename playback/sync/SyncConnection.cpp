/*
 * Runs one end of a live-sync link, with a reader thread that hands its events to the message
 * thread. The follower proves the secret before that thread starts; the leader does it on the
 * thread itself, so a slow follower does not hold up the caller. Frames are then posted in order
 * and decoded in messageReceived, which on the follower leads to applyFullState and on the leader
 * to the onStateRequested callback.
 */
#include "playback/sync/SyncConnection.h"

#include "playback/sync/SyncState.h"

namespace Quorel::Sync
{

SyncConnection::SyncConnection (SyncHost& hostToUse, bool isServerSide) :
    juce::Thread ("Sync Connection"), host (hostToUse), serverSide (isServerSide)
{
}

SyncConnection::~SyncConnection()
{
    // Closing first wakes a reader that waits without a time limit; stopThread alone would not end
    // that read. The thread must be gone before the channel member is destroyed.
    if (channel != nullptr)
        channel->close();

    stopThread (2000);
    retargeter.reset();
}

bool SyncConnection::connectToLeader (int port, const SyncChannel::Secret& secret, int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (!serverSide && channel == nullptr);

    channel = SyncChannel::connect (port, timeoutMs);

    if (channel == nullptr || !channel->authenticateAsFollower (secret))
    {
        channel.reset();
        return false;
    }

    // Comes before the reader starts: a reader that ended at once would set connected to false,
    // and this call would then set it back to true.
    connectionMade();
    startReading();
    return true;
}

bool SyncConnection::probe (int port, int timeoutMs) { return SyncChannel::connect (port, timeoutMs) != nullptr; }

void SyncConnection::acceptFollower (std::unique_ptr<juce::StreamingSocket> socket,
                                     const SyncChannel::Secret& ownSecret)
{
    jassert (serverSide && channel == nullptr);
    channel = std::make_unique<SyncChannel> (std::move (socket));
    leaderSecret = ownSecret;
    startReading();
}

void SyncConnection::startReading() { startThread(); }

void SyncConnection::run()
{
    if (serverSide)
    {
        // A failed proof leaves without posting connectionLost, since connectionMade was never
        // posted either.
        if (!channel->authenticateAsLeader (leaderSecret))
            return;

        connected.store (true);
        post ([] (SyncConnection& connection) { connection.connectionMade(); });
    }

    while (!threadShouldExit())
    {
        auto frame = channel->readFrame (SyncChannel::maxPayloadSize, -1);

        if (!frame.has_value())
            break;

        post ([message = std::move (*frame)] (SyncConnection& connection) { connection.messageReceived (message); });
    }

    // Set here as well as in connectionLost, so that senders see the loss before the posted call
    // gets its turn.
    connected.store (false);
    post ([] (SyncConnection& connection) { connection.connectionLost(); });
}

void SyncConnection::post (std::function<void (SyncConnection&)> call)
{
    juce::MessageManager::callAsync (
        [weak = self, call = std::move (call)]
        {
            // Checked on the message thread, where the connection is also destroyed, so it cannot
            // vanish between the check and the call. Calls still pending after its destruction do
            // nothing.
            if (auto* connection = weak.get())
                call (*connection);
        });
}

void SyncConnection::connectionMade()
{
    connected.store (true);

    // Without a main arrangement no retargeter is made, and full states on this connection are
    // then reported as refused.
    if (!serverSide)
        if (auto* arrangement = host.getMainArrangement())
            retargeter = std::make_unique<Retargeter> (host.getProject(), *arrangement);
}

void SyncConnection::connectionLost()
{
    connected.store (false);
    retargeter.reset();
}

void SyncConnection::requestState()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (!serverSide);

    if (channel == nullptr || !channel->isOpen() || !connected.load())
        return;

    const auto request = SyncMessage::encodeRequest();
    channel->sendFrame (request.getData(), request.getSize());
}

// False covers a payload that was refused, one that failed and one that went out whole;
// isConnected tells whether the link survived.
bool SyncConnection::queuePayload (std::shared_ptr<const juce::MemoryBlock> payload)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (serverSide);

    if (channel == nullptr || !channel->isOpen() || !connected.load() || !channel->queueFrame (std::move (payload)))
        return false;

    return flush();
}

bool SyncConnection::flush()
{
    JUCE_ASSERT_MESSAGE_THREAD

    return channel != nullptr && channel->flush() && channel->hasQueuedFrames();
}

void SyncConnection::messageReceived (const juce::MemoryBlock& block)
{
    const juce::ScopedValueSetter<bool> handlingNow (handling, true);
    const auto message = SyncMessage::decode (block.getData(), block.getSize());

    if (!message.has_value())
    {
        if (!serverSide && onStateReceived)
            onStateReceived (false);
        return;
    }

    if (message->type == Type::stateRequest && serverSide)
    {
        if (onStateRequested)
            onStateRequested();
    }
    else if (message->type == Type::trackTooLarge && !serverSide)
    {
        // Set before the callback, so that the callback can read the reason for the refusal.
        leaderTrackTooLarge = true;

        if (onStateReceived)
            onStateReceived (false);
    }
    else if (message->type == Type::fullState && !serverSide)
    {
        leaderTrackTooLarge = false;
        applyFullState (*message);
    }
}

void SyncConnection::applyFullState (const SyncMessage& message)
{
    bool applied = false;

    // A main arrangement replaced since the connection was made starts a mapping of its own.
    if (auto* arrangement = host.getMainArrangement();
        retargeter != nullptr && arrangement != nullptr && !retargeter->mapsInto (*arrangement))
        retargeter = std::make_unique<Retargeter> (host.getProject(), *arrangement);

    if (retargeter != nullptr)
    {
        // Reset before onStateReceived runs: inside that callback isApplying is false again while
        // isHandling is still true.
        const juce::ScopedValueSetter<bool> applyingNow (applying, true);
        applied = SyncState::apply (host, *retargeter, message);
    }

    if (onStateReceived)
        onStateReceived (applied);
}

} // namespace Quorel::Sync
