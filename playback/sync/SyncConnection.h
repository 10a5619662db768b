#pragma once

#include "playback/sync/Retargeter.h"
#include "playback/sync/SyncChannel.h"
#include "playback/sync/SyncHost.h"
#include "playback/sync/SyncMessage.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Quorel::Sync
{

/** One live-sync connection between a leader and a follower, over a SyncChannel.

    A client connection belongs to a follower: it connects to the leader's port, proves the secret,
    requests the state and applies each full state the leader sends. A server-side connection belongs
    to the leader's server: it checks the follower's proof, passes state requests on, and sends what
    the server queues without ever waiting for the follower. Its reader thread only reads frames;
    connectionMade, connectionLost and messageReceived run on the message thread, where the
    connection is also created (client) and destroyed.
*/
class SyncConnection : private juce::Thread
{
public:
    using Type = SyncMessage::Type;

    SyncConnection (SyncHost& host, bool isServerSide);

    /** Closes the socket and waits for the reader thread; nothing is told any more. */
    ~SyncConnection() override;

    /** Client: connects to 127.0.0.1 at the port and proves the leader's secret; then reads. A
        follower that does not complete the proof within the time is not connected. Message thread.
    */
    bool connectToLeader (int port, const SyncChannel::Secret& leaderSecret, int timeoutMs);

    /** Client: connects only, sending nothing (the registry's probe of a leader). */
    static bool probe (int port, int timeoutMs);

    /** Server side: takes an accepted socket; the reader thread checks the follower's proof first
        and drops the connection when it fails. Any thread.
    */
    void acceptFollower (std::unique_ptr<juce::StreamingSocket> socket, const SyncChannel::Secret& ownSecret);

    /** Client: asks the leader for its full state when the connection is open; message thread. */
    void requestState();

    /** Server side: queues a payload built elsewhere and hands the socket what it takes now, without
        waiting; true while some of it is left for flush(). Message thread.
    */
    bool queuePayload (std::shared_ptr<const juce::MemoryBlock> payload);

    /** Server side: hands the socket what it takes now of the queued payloads; true while some are
        left. A follower that took nothing for the stall limit is dropped. Message thread.
    */
    bool flush();

    /** The reader thread has ended: the connection will never be open again. */
    bool hasEnded() const { return channel == nullptr || !isThreadRunning(); }

    bool isServerSide() const noexcept { return serverSide; }

    /** The proof is done and neither end has closed the connection. */
    bool isConnected() const noexcept { return connected.load() && channel != nullptr && channel->isOpen(); }
    bool isApplying() const noexcept { return applying; }
    bool isHandling() const noexcept { return handling; }

    /** Client: the leader's last message said its main track is too large to share. */
    bool isLeaderTrackTooLarge() const noexcept { return leaderTrackTooLarge; }

    /** Told on the message thread after each full state was applied (true) or refused (false). */
    std::function<void (bool applied)> onStateReceived;

    /** Server side: told on the message thread when the follower asks for the full state. */
    std::function<void()> onStateRequested;

protected:
    virtual void connectionMade();
    virtual void connectionLost();
    virtual void messageReceived (const juce::MemoryBlock& message);

private:
    void run() override;
    void startReading();
    void post (std::function<void (SyncConnection&)> call);
    void applyFullState (const SyncMessage& message);

    SyncHost& host;
    const bool serverSide;
    std::atomic<bool> connected {false};
    bool applying = false;
    bool handling = false;
    bool leaderTrackTooLarge = false;
    std::unique_ptr<Retargeter> retargeter;
    std::unique_ptr<SyncChannel> channel;
    SyncChannel::Secret leaderSecret {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (SyncConnection)
    const juce::WeakReference<SyncConnection> self {this};
};

} // namespace Quorel::Sync
