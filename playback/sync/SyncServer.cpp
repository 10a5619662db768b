#include "playback/sync/SyncServer.h"

#include "playback/sync/SyncMessage.h"
#include "playback/sync/SyncState.h"

#include <algorithm>

namespace Quorel::Sync
{

SyncServer::Registration::Registration (SyncServer& serverToUse, Observer& observerToAdd) :
    server (serverToUse), observer (observerToAdd)
{
    if (std::find (server.observers.begin(), server.observers.end(), &observer) == server.observers.end())
        server.observers.push_back (&observer);
}

SyncServer::Registration::~Registration()
{
    auto& list = server.observers;
    list.erase (std::remove (list.begin(), list.end(), &observer), list.end());
}

SyncServer::SyncServer (SyncHost& hostToUse, const juce::File& registryFile) :
    juce::Thread ("Sync Server"), host (hostToUse), registry (registryFile)
{
    if (!listener.createListener (0, "127.0.0.1"))
        return;

    ownPort = listener.getBoundPort();
    started = ownPort > 0;

    if (!started)
        return;

    startThread();
    registry.add ({ownPort, SyncChannel::toText (secret), SyncRegistry::currentProcessId()});
}

SyncServer::~SyncServer()
{
    stopTimer();

    if (started)
        registry.remove (ownPort);

    observers.clear();

    // Closing the listener ends the wait for the next connection.
    signalThreadShouldExit();
    listener.close();
    stopThread (4000);

    const std::lock_guard<std::mutex> lock (connectionsLock);
    connections.clear();
}

void SyncServer::run()
{
    while (!threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());

        if (socket == nullptr)
        {
            if (threadShouldExit() || !listener.isConnected())
                break;
            continue;
        }

        if (threadShouldExit())
            break;

        // Bound to the loopback address, the listener sees only local peers; refuse anything else.
        if (socket->getHostName() != "127.0.0.1")
            continue;

        const std::lock_guard<std::mutex> lock (connectionsLock);

        // Ended connections wait for the message thread to destroy them, but hold no place: a peer
        // that closes or fails the proof frees its place at once.
        const auto live = std::count_if (connections.begin(), connections.end(),
                                         [] (const auto& connection) { return !connection->hasEnded(); });

        if (static_cast<size_t> (live) >= maxConnections)
            continue;

        auto connection = std::make_unique<SyncConnection> (host, true);

        // Runs on the message thread, which alone destroys the connection (the server outlives it).
        connection->onStateRequested = [this, follower = connection.get()] { send ({follower}, captureState()); };
        connection->acceptFollower (std::move (socket), secret);
        connections.push_back (std::move (connection));
    }
}

void SyncServer::poll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The probes of other instances end on their own and are cleared here.
    pruneConnections();

    const auto stamp = registry.getChangeStamp();

    if (stamp == lastStamp)
        return;

    auto read = registry.read();

    // A busy lock is tried again at the next poll.
    if (!read.has_value() && registry.getFile().existsAsFile())
        return;

    lastStamp = stamp;

    if (!read.has_value())
        return;

    contents = read;
    leaderPort = read->leaderPort;

    // The probe runs without the lock, so a hung leader holds up only this instance.
    if (leaderPort != -1 && leaderPort != ownPort && !SyncConnection::probe (leaderPort, probeTimeoutMs))
    {
        // Only the first instance to find the port dead rewrites the file; the write makes every
        // instance read it again.
        registry.setLeader (-1, leaderPort);
        return;
    }

    leading = ownPort != -1 && ownPort == leaderPort;
    notifyLeaderChanged (leaderPort, false);
}

void SyncServer::notifyLeaderChanged (int port, bool connectNow)
{
    const auto current = observers;

    for (auto* observer : current)
        if (std::find (observers.begin(), observers.end(), observer) != observers.end())
            observer->onLeaderChanged (port, connectNow);
}

void SyncServer::setLeader (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (on == leading || !started)
        return;

    if (!registry.setLeader (on ? ownPort : -1))
        return;

    leading = on;
    leaderPort = on ? ownPort : -1;
}

void SyncServer::pruneConnections()
{
    std::vector<std::unique_ptr<SyncConnection>> closed;
    {
        const std::lock_guard<std::mutex> lock (connectionsLock);

        // A connection still proving its secret is not connected yet but stays.
        for (auto& connection : connections)
            if (!connection->isConnected() && connection->hasEnded())
                closed.push_back (std::move (connection));

        connections.erase (std::remove (connections.begin(), connections.end(), nullptr), connections.end());
    }
    // Destroyed here, outside the lock.
}

void SyncServer::broadcastState()
{
    JUCE_ASSERT_MESSAGE_THREAD

    pruneConnections();
    send (getConnected(), captureState());
}

std::shared_ptr<const juce::MemoryBlock> SyncServer::captureState()
{
    auto state = SyncState::capture (host);

    // One frame is the only form a full state takes, and every peer refuses a frame over the limit.
    trackTooLarge = state.getSize() > SyncChannel::maxPayloadSize;

    if (trackTooLarge)
        state = SyncMessage::encodeTrackTooLarge();

    return std::make_shared<const juce::MemoryBlock> (std::move (state));
}

void SyncServer::send (const std::vector<SyncConnection*>& followers, std::shared_ptr<const juce::MemoryBlock> payload)
{
    bool left = false;

    for (auto* follower : followers)
        left = follower->queuePayload (payload) || left;

    if (left && !isTimerRunning())
        startTimer (flushIntervalMs);
}

void SyncServer::timerCallback()
{
    bool left = false;

    for (auto* follower : getConnected())
        left = follower->flush() || left;

    if (!left)
        stopTimer();
}

std::vector<SyncConnection*> SyncServer::getConnected()
{
    std::vector<SyncConnection*> connected;
    const std::lock_guard<std::mutex> lock (connectionsLock);

    for (auto& connection : connections)
        if (connection->isConnected())
            connected.push_back (connection.get());

    return connected;
}

std::optional<SyncChannel::Secret> SyncServer::getSecretOf (int port) const
{
    if (port == ownPort)
        return secret;

    if (!contents.has_value())
        return std::nullopt;

    if (const auto* entry = contents->find (port))
        return SyncChannel::fromText (entry->secret);

    return std::nullopt;
}

size_t SyncServer::getNumConnections()
{
    const std::lock_guard<std::mutex> lock (connectionsLock);
    return connections.size();
}

size_t SyncServer::getNumFollowers() { return getConnected().size(); }

} // namespace Quorel::Sync
