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
    to the leader's server: it checks the follower's proof and answers state requests. Its reader
    thread only reads frames; connectionMade, connectionLost and messageReceived run on the message
    thread, where the connection is also created (client) and destroyed.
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

    /** Sends a message of the type when the connection is open; message thread. */
    void sendState (Type type);

    /** Sends a payload built elsewhere when the connection is open; message thread. */
    void sendPayload (const juce::MemoryBlock& payload);

    /** The reader thread has ended: the connection will never be open again. */
    bool hasEnded() const { return channel == nullptr || !isThreadRunning(); }

    /** The payload of a message of the type; message thread. */
    juce::MemoryBlock createMessage (Type type);

    bool isServerSide() const noexcept { return serverSide; }
    bool isConnected() const noexcept { return connected.load(); }
    bool isApplying() const noexcept { return applying; }
    bool isHandling() const noexcept { return handling; }

    /** Told on the message thread after each full state was applied (true) or refused (false). */
    std::function<void (bool applied)> onStateReceived;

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
    std::unique_ptr<Retargeter> retargeter;
    std::unique_ptr<SyncChannel> channel;
    SyncChannel::Secret leaderSecret {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (SyncConnection)
    const juce::WeakReference<SyncConnection> self {this};
};

} // namespace Quorel::Sync
