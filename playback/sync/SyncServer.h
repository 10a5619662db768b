#pragma once

#include "playback/sync/SyncChannel.h"
#include "playback/sync/SyncConnection.h"
#include "playback/sync/SyncHost.h"
#include "playback/sync/SyncRegistry.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Quorel::Sync
{

/** The listening end of one instance: accepts followers on 127.0.0.1 at a port the system picks,
    keeps the instance's entry in the registry, polls the registry for the leader, and sends the
    full state to its followers. Its thread only accepts connections; everything else runs on the
    message thread.

    A send never waits for a follower: each follower's connection keeps what its socket does not
    take at once, and a timer flushes it while any is left. A follower that takes nothing for the
    stall limit is dropped; the others are not held up. A state over the frame limit is not sent:
    the followers get the notice that the main track is too large to share instead.
*/
class SyncServer : private juce::Thread, private juce::Timer
{
public:
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void onLeaderChanged (int leaderPort, bool connectNow) = 0;
    };

    /** Removes the observer when destroyed. */
    class Registration
    {
    public:
        Registration (SyncServer& server, Observer& observer);
        ~Registration();

    private:
        SyncServer& server;
        Observer& observer;
        JUCE_DECLARE_NON_COPYABLE (Registration)
    };

    static constexpr int probeTimeoutMs = 500;

    /** How often bytes left for slow followers are handed to their sockets. */
    static constexpr int flushIntervalMs = 10;

    /** Open connections beyond this many (followers, probes, peers still proving the secret) are
        refused, so that local peers cannot make the server start threads without end. A connection
        that has ended no longer counts, even before it is destroyed.
    */
    static constexpr size_t maxConnections = 32;

    /** Listens and registers; when listening fails the server stays unregistered (port -1). */
    SyncServer (SyncHost& host, const juce::File& registryFile);

    /** Deregisters, drops its connections and stops listening. */
    ~SyncServer() override;

    /** Reads the registry when it changed since the last read: probes the leader it names and
        resets a dead one to -1, otherwise tells the observers. Message thread.
    */
    void poll();

    /** Makes this instance the registry's leader, or gives that up. */
    void setLeader (bool on);

    /** Sends the full state to every connected follower and drops the closed connections. Captures
        the state even without followers, so that isTrackTooLarge is current while leading.
    */
    void broadcastState();

    /** Tells every observer, as a registry change would. */
    void notifyLeaderChanged (int leaderPort, bool connectNow);

    int getOwnPort() const noexcept { return ownPort; }
    int getLeaderPort() const noexcept { return leaderPort; }
    bool isLeading() const noexcept { return leading; }
    bool hasStarted() const noexcept { return started; }

    /** The last state captured for the followers was over the frame limit. */
    bool isTrackTooLarge() const noexcept { return trackTooLarge; }

    /** The secret of the registered instance at the port; nothing when it is unknown. */
    std::optional<SyncChannel::Secret> getSecretOf (int port) const;

    /** How many follower connections are held (open or not yet pruned). */
    size_t getNumConnections();

    /** How many followers proved the secret and are still connected. */
    size_t getNumFollowers();

    SyncRegistry& getRegistry() noexcept { return registry; }

private:
    void run() override;

    /** Flushes the followers' connections; stops once nothing is left to send. */
    void timerCallback() override;

    /** The full state, or the too-large notice in its place; records which. */
    std::shared_ptr<const juce::MemoryBlock> captureState();

    /** Queues the payload on the connections and flushes later while any has bytes left. */
    void send (const std::vector<SyncConnection*>& followers, std::shared_ptr<const juce::MemoryBlock> payload);

    /** The connections that are connected now; message thread. */
    std::vector<SyncConnection*> getConnected();

    /** Destroys the connections whose reader has ended; message thread. */
    void pruneConnections();

    SyncHost& host;
    SyncRegistry registry;
    juce::StreamingSocket listener;
    const SyncChannel::Secret secret = SyncChannel::makeSecret();
    int ownPort = -1;
    int leaderPort = -1;
    bool started = false;
    bool leading = false;
    bool trackTooLarge = false;
    std::string lastStamp;
    std::optional<SyncRegistry::Contents> contents;
    std::vector<Observer*> observers;
    std::mutex connectionsLock;
    std::vector<std::unique_ptr<SyncConnection>> connections;
};

} // namespace Quorel::Sync
