/*
 * Keeps one instance in its live-sync role. Edits of the observed main track reach a debounce
 * thread, which posts back through the async updater so that broadcasts run on the message thread.
 * A poll every 500 ms drops a dead follower connection, reconnects while following is on, then
 * polls the server, which reports leader changes through onLeaderChanged. A local edit while
 * connected to a leader ends the connection first and asks the user afterwards.
 */
#include "playback/sync/SyncManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/notes/ScopedGlobalChange.h"

namespace Quorel::Sync
{

SyncManager::SyncTimer::SyncTimer (SyncManager& ownerToUse) : owner (ownerToUse), worker ([this] { run(); }) {}

SyncManager::SyncTimer::~SyncTimer()
{
    quit.store (true);
    {
        // Taking the lock after setting quit closes a gap: a worker that has just tested quit
        // cannot slip into its wait between the store and the notify, and sleep through both.
        const std::lock_guard<std::mutex> guard (lock);
        pending = false;
    }
    wake.notify_all();
    worker.join();
}

void SyncManager::SyncTimer::trigger()
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        // A round is already under way, so the flag is enough; the worker looks at it when the
        // current interval ends, without a notify.
        if (pending)
        {
            again = true;
            return;
        }

        pending = true;
    }
    wake.notify_all();
}

void SyncManager::SyncTimer::setInterval (int milliseconds)
{
    const std::lock_guard<std::mutex> guard (lock);
    intervalMs = juce::jmax (0, milliseconds);
}

void SyncManager::SyncTimer::run()
{
    juce::Thread::setCurrentThreadName ("Live Sync Timer");

    for (;;)
    {
        std::unique_lock<std::mutex> guard (lock);
        wake.wait (guard, [this] { return pending || quit.load(); });

        if (quit.load())
            return;

        // Sleeps until a whole interval passes without a new trigger; quitting ends the wait early.
        for (;;)
        {
            // Reread each round, so a new length counts from the next one. With 200 ms and
            // triggers at 0, 150 and 320, the rounds ending at 200 and 400 each saw a trigger, the
            // one ending at 600 did not, and the update goes out then.
            const auto interval = std::chrono::milliseconds (intervalMs);
            again = false;
            wake.wait_for (guard, interval, [this] { return quit.load(); });

            if (quit.load())
                return;

            if (!again)
                break;
        }

        // Cleared before the update is posted, so a trigger arriving from here on opens a new
        // round instead of being lost.
        pending = false;
        guard.unlock();

        // The manager joins this thread before it goes, and its updater cancels what is left.
        owner.triggerAsyncUpdate();
    }
}

//==============================================================================
SyncManager::SyncManager (SyncHost& hostToUse) : host (hostToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD

    syncTimer = std::make_unique<SyncTimer> (*this);
    server = std::make_unique<SyncServer> (host, host.getRegistryFile());
    serverRegistration = std::make_unique<SyncServer::Registration> (*server, *this);
    observeMainTrack();
    startTimer (pollIntervalMs);
}

SyncManager::~SyncManager()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();
    // Joining the worker first means it can post no further update, so the cancel that follows is
    // final.
    syncTimer.reset();
    cancelPendingUpdate();
    serverRegistration.reset();
    followerConnection.reset();
    server.reset();
    // Reset by hand because observedTrack is declared later and would be destroyed first, while
    // the registration was made with a raw pointer to that track.
    masterTrackRegistration.reset();
}

bool SyncManager::isLeader() const noexcept
{
    // Without the -1 test, an instance with no port would count as leader whenever no leader is
    // named, since both ports would be -1.
    return server != nullptr && server->getOwnPort() != -1 && server->getOwnPort() == server->getLeaderPort();
}

bool SyncManager::isConnectedToLeader() const noexcept
{
    return followerConnection != nullptr && followerConnection->isConnected();
}

bool SyncManager::isFollowing() const noexcept
{
    return isConnectedToLeader() && !followerConnection->isLeaderTrackTooLarge();
}

bool SyncManager::isTrackTooLarge() const noexcept
{
    if (isLeader())
        return server->isTrackTooLarge();

    return isConnectedToLeader() && followerConnection->isLeaderTrackTooLarge();
}

void SyncManager::setBroadcastInterval (int milliseconds) { syncTimer->setInterval (milliseconds); }

void SyncManager::timerCallback()
{
    if (server == nullptr)
        return;

    // The registry need not change for a leader to become reachable again: a stopped follower
    // that was dropped, or one refused while the leader's places were full, tries again here.
    if (followerConnection != nullptr && !followerConnection->isConnected())
        followerConnection.reset();

    const auto leaderPort = server->getLeaderPort();

    if (followerConnection == nullptr && followEnabled.load() && leaderPort != -1 && leaderPort != server->getOwnPort())
        connectTo (leaderPort);

    server->poll();
}

void SyncManager::onLeaderChanged (int leaderPort, bool connectNow)
{
    if (!followEnabled.load())
        return;

    followerConnection.reset();

    if (server == nullptr || leaderPort == -1 || leaderPort == server->getOwnPort()
        || (!followEnabled.load() && !connectNow))
        return;

    connectTo (leaderPort);
}

void SyncManager::connectTo (int leaderPort)
{
    const auto secret = server->getSecretOf (leaderPort);

    if (!secret.has_value())
        return;

    // Kept local until connected, so a failure leaves followerConnection null for both callers and
    // the next poll can try again.
    auto connection = std::make_unique<SyncConnection> (host, false);

    if (!connection->connectToLeader (leaderPort, *secret, connectTimeoutMs))
        return;

    connection->requestState();
    followerConnection = std::move (connection);
}

void SyncManager::followLeader()
{
    if (server == nullptr)
        return;

    // Must precede the notification, because onLeaderChanged returns at once while following is
    // off.
    followEnabled.store (true);

    if (!server->isLeading() && server->getLeaderPort() != -1)
        server->notifyLeaderChanged (server->getLeaderPort(), true);
}

void SyncManager::setLeader (bool on)
{
    if (server == nullptr)
        return;

    server->setLeader (on);

    // Captures the state at once, so a new leader knows whether its main track fits in one frame.
    triggerBroadcast();
}

void SyncManager::leaveLiveSync()
{
    if (isLeader())
    {
        server->setLeader (false);
        return;
    }

    if (followerConnection == nullptr)
        return;

    // The parameter's own callback may arrive later; the switch goes off now, so the next registry
    // change does not connect again.
    followEnabled.store (false);
    host.setAutoSyncParameter (false);
    followerConnection.reset();
}

void SyncManager::observeMainTrack()
{
    // The registration goes before the track it observes. With no main arrangement, nothing is
    // observed until the next call.
    masterTrackRegistration.reset();
    observedTrack.reset();

    if (auto* arrangement = host.getMainArrangement())
        observedTrack = arrangement->getMasterTrack();

    if (observedTrack != nullptr)
        masterTrackRegistration =
            std::make_unique<Core::Sequencer::ScopedObserver<SyncManager, Core::Sequencer::Track>> (
                this, observedTrack.get());

    triggerBroadcast();
}

void SyncManager::restoreRole (bool wasLeader, bool wasFollower)
{
    if (wasLeader)
    {
        setLeader (true);
    }
    else if (wasFollower)
    {
        host.setAutoSyncParameter (true);
        setFollowEnabled (true);
        followLeader();
    }
}

void SyncManager::triggerBroadcast()
{
    if (isLeader())
        syncTimer->trigger();
}

void SyncManager::handleAsyncUpdate()
{
    if (server != nullptr)
        server->broadcastState();
}

void SyncManager::changedAndDetach()
{
    triggerBroadcast();
    detachIfFollowing();
}

void SyncManager::onClipAttached (Core::Sequencer::Track&, unsigned int) { changedAndDetach(); }
void SyncManager::onClipDetached (Core::Sequencer::Track&, unsigned int) { changedAndDetach(); }
void SyncManager::onClipMoved (Core::Sequencer::Track&, unsigned int) { changedAndDetach(); }
void SyncManager::onClipResized (Core::Sequencer::Track&, unsigned int) { changedAndDetach(); }
void SyncManager::colourSettingsChanged() { changedAndDetach(); }

void SyncManager::onClipChanged (Core::Sequencer::Track&, unsigned int)
{
    triggerBroadcast();

    // A clip change made while the connection is handling, or inside a global change, is no reason
    // to detach; it still reaches the broadcast above.
    const bool handling = followerConnection != nullptr && followerConnection->isHandling();

    if (!handling && !Core::Sequencer::ScopedGlobalChange::isActive())
        detachIfFollowing();
}

void SyncManager::detachIfFollowing()
{
    if (isLeader() || !isConnectedToLeader() || followerConnection->isApplying())
        return;

    // Leaving comes before the question, so further edits while it is open find no connection and
    // do not ask again. The weak reference covers a manager destroyed before the answer; 0
    // reconnects, 1 stays disconnected.
    leaveLiveSync();

    host.askToDisconnect (
        [weak = self] (int result)
        {
            if (auto* manager = weak.get(); manager != nullptr && result == 0)
                manager->followLeader();
        });
}

} // namespace Quorel::Sync
