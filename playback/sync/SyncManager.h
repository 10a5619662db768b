#pragma once

#include "playback/sync/SyncConnection.h"
#include "playback/sync/SyncHost.h"
#include "playback/sync/SyncServer.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Quorel::Sync
{

/** Runs live sync for one instance: owns its server, polls the registry at 2 Hz, keeps the
    follower connection, pushes the main track to the followers shortly after each change while
    leading, and detaches a follower whose own main track is edited.

    Roles: leader (the registry names this instance's port), follower (its connection to the leader
    is open and the leader's main track fits in one frame), disconnected (neither). While following
    is on and a leader is named, a follower whose connection ended or could not be made tries again
    at each poll. Message thread, except setFollowEnabled.
*/
class SyncManager : private juce::Timer,
                    private juce::AsyncUpdater,
                    public Core::Sequencer::Track::Observer,
                    public SyncServer::Observer
{
public:
    static constexpr int pollIntervalMs = 500;
    static constexpr int connectTimeoutMs = 1000;
    static constexpr int defaultBroadcastIntervalMs = 200;

    explicit SyncManager (SyncHost& host);
    ~SyncManager() override;

    /** Turns following on and connects to the known leader. */
    void followLeader();

    /** The "auto_sync" switch; any thread. */
    void setFollowEnabled (bool on) noexcept { followEnabled.store (on); }
    bool isFollowEnabled() const noexcept { return followEnabled.load(); }

    void setLeader (bool on);

    /** A leader gives up leading; a follower switches "auto_sync" off and drops its connection. */
    void leaveLiveSync();

    /** Observes the main arrangement's master track anew and sends it (after a restore). */
    void observeMainTrack();

    /** Restores a saved role once the state is restored. */
    void restoreRole (bool wasLeader, bool wasFollower);

    /** The Browse page's colour changed: a change of the main track's content for live sync. */
    void colourSettingsChanged();

    bool isFollowing() const noexcept;
    bool isLeader() const noexcept;
    bool isDisconnected() const noexcept { return !isFollowing() && !isLeader(); }
    bool hasLeader() const noexcept { return server != nullptr && server->getLeaderPort() != -1; }

    /** The leader's main track is too large to share: this instance leads with it, or is connected
        to a leader that said so (and so does not follow).
    */
    bool isTrackTooLarge() const noexcept;

    SyncServer* getServer() const noexcept { return server.get(); }
    SyncConnection* getFollowerConnection() const noexcept { return followerConnection.get(); }

    /** The quiet time after the last change before a leader sends; for tests. */
    void setBroadcastInterval (int milliseconds);

    /** Tries again to follow when the connection ended or could not be made, then reads the
        registry; the timer calls it.
    */
    void timerCallback() override;

    /** Sends the full state after the quiet interval; nothing unless leading. */
    void triggerBroadcast();

    //==============================================================================
    void onClipAttached (Core::Sequencer::Track&, unsigned int) override;
    void onClipDetached (Core::Sequencer::Track&, unsigned int) override;
    void onClipMoved (Core::Sequencer::Track&, unsigned int) override;
    void onClipResized (Core::Sequencer::Track&, unsigned int) override;
    void onClipChanged (Core::Sequencer::Track&, unsigned int) override;

    /** Drops the follower connection and, while following is on, connects to the new leader. */
    void onLeaderChanged (int leaderPort, bool connectNow) override;

private:
    /** Waits for triggers and asks for one broadcast per burst, after an interval without a trigger.
        Requests made while one still waits for the message thread join it, so a busy message thread
        runs one broadcast when it is free, whatever number of bursts ended meanwhile.
    */
    class SyncTimer
    {
    public:
        explicit SyncTimer (SyncManager& owner);
        ~SyncTimer();

        void trigger();
        void setInterval (int milliseconds);

    private:
        void run();

        SyncManager& owner;
        std::atomic<bool> quit {false};
        std::mutex lock;
        std::condition_variable wake;
        bool pending = false;
        bool again = false;
        int intervalMs = defaultBroadcastIntervalMs;
        std::thread worker;
    };

    /** Sends the full state; the timer asks for it from its thread. */
    void handleAsyncUpdate() override;

    void changedAndDetach();
    void detachIfFollowing();

    /** Connects to the leader at the port and asks for its state; not following when that fails. */
    void connectTo (int leaderPort);

    /** The follower connection is there and open. */
    bool isConnectedToLeader() const noexcept;

    SyncHost& host;
    std::unique_ptr<Core::Sequencer::ScopedObserver<SyncManager, Core::Sequencer::Track>> masterTrackRegistration;
    std::shared_ptr<Core::Sequencer::Track> observedTrack;
    std::unique_ptr<SyncServer> server;
    std::unique_ptr<SyncConnection> followerConnection;
    std::atomic<bool> followEnabled {true};
    std::unique_ptr<SyncServer::Registration> serverRegistration;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SyncManager)
    const juce::WeakReference<SyncManager> self {this};
    std::unique_ptr<SyncTimer> syncTimer;
};

} // namespace Quorel::Sync
