#include "playback/sync/SyncManager.h"
#include "playback/sync/SyncState.h"
#include "sequencer/notes/ScopedGlobalChange.h"
#include "tests/playback/sync/PeerProcess.h"
#include "tests/playback/sync/RawPeer.h"
#include "tests/playback/sync/SyncTestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Quorel::Sync
{
namespace
{
namespace Model = Core::Sequencer;
using Testing::runFor;
using Testing::runUntil;
using Testing::SyncTestInstance;

/** Instances sharing a registry file of their own, in a temporary folder. */
class SyncManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        instances.clear();
        folder.deleteRecursively();
    }

    SyncTestInstance& addInstance()
    {
        instances.push_back (std::make_unique<SyncTestInstance> (registry));
        auto& instance = *instances.back();
        instance.startSync();
        instance.manager->getServer()->poll();
        return instance;
    }

    void pollAll()
    {
        for (auto& instance : instances)
            instance->manager->timerCallback();
    }

    /** Makes the leader lead and runs until the follower follows it and holds its track. */
    bool leadUntilFollowed (SyncTestInstance& leader, SyncTestInstance& follower)
    {
        leader.manager->setLeader (true);
        return runUntil (
            [&]
            {
                pollAll();
                return follower.manager->isFollowing() && follower.describeTrack() == leader.describeTrack();
            });
    }

    /** Counts the full states each instance's follower connection receives. */
    static void countStates (SyncTestInstance& instance, int& count)
    {
        if (auto* connection = instance.manager->getFollowerConnection())
            connection->onStateReceived = [&count] (bool applied) { count += applied ? 1 : 0; };
    }

    juce::File folder = []
    {
        auto f = juce::File::createTempFile ("sync-manager");
        f.createDirectory();
        return f;
    }();
    juce::File registry = folder.getChildFile ("q3_live_sync.sync");
    std::vector<std::unique_ptr<SyncTestInstance>> instances;
};

TEST_F (SyncManagerTest, FollowersTakeTheLeadersTrackAndEveryLaterChange)
{
    auto& leader = addInstance();
    auto& a = addInstance();
    auto& b = addInstance();
    leader.addClip (0, 960, {60, 64, 67});
    b.addClip (0, 480, {30});

    leader.manager->setLeader (true);
    EXPECT_TRUE (leader.manager->isLeader());
    EXPECT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return a.manager->isFollowing() && b.manager->isFollowing();
        }));
    EXPECT_TRUE (runUntil (
        [&] { return a.describeTrack() == leader.describeTrack() && b.describeTrack() == leader.describeTrack(); }));
    EXPECT_FALSE (leader.manager->isFollowing()) << "a leader never connects to itself";
    EXPECT_TRUE (a.manager->hasLeader());

    const auto clip = leader.addClip (960, 960, {62, 65, 69}, SyncTestInstance::userEdit);
    EXPECT_TRUE (runUntil ([&] { return b.describeTrack() == leader.describeTrack(); }));

    leader.master()->setClipStart (clip, 3840, SyncTestInstance::userEdit);
    EXPECT_TRUE (runUntil ([&] { return a.describeTrack() == leader.describeTrack(); }));
    EXPECT_EQ (a.describeTrack(), "0+960:60,64,67, 3840+960:62,65,69, ");
    EXPECT_TRUE (a.manager->isFollowing()) << "applying the leader's state does not detach";
    EXPECT_EQ (a.questionsAsked, 0);
}

TEST_F (SyncManagerTest, ABurstOfEditsSendsOneState)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.manager->setBroadcastInterval (200);
    const auto clip = leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    int received = 0;
    countStates (follower, received);

    for (int i = 1; i <= 10; ++i)
    {
        leader.master()->setClipStart (clip, 96.0 * i, SyncTestInstance::userEdit);
        runFor (12);
    }

    EXPECT_TRUE (runUntil ([&] { return received > 0; }));
    runFor (400);
    EXPECT_EQ (received, 1);
    EXPECT_EQ (follower.describeTrack(), leader.describeTrack());
}

// Edits 12 ms apart for more than three quiet intervals: no pause is as long as the interval, so the
// follower receives nothing until the burst ends, and then the one state of its end.
TEST_F (SyncManagerTest, ABurstLongerThanTheQuietIntervalSendsOneStateAtItsEnd)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.manager->setBroadcastInterval (150);
    const auto clip = leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    int received = 0;
    countStates (follower, received);

    for (int i = 1; i <= 40; ++i)
    {
        leader.master()->setClipStart (clip, 96.0 * i, SyncTestInstance::userEdit);
        runFor (12);
    }
    EXPECT_EQ (received, 0) << "a state was sent inside the burst";

    EXPECT_TRUE (runUntil ([&] { return received > 0; }));
    runFor (400);
    EXPECT_EQ (received, 1);
    EXPECT_EQ (follower.describeTrack(), leader.describeTrack());
    EXPECT_EQ (follower.describeTrack(), "3840+960:60, ");
}

// Each edit takes longer than the quiet interval and the message thread dispatches nothing between
// them, as on a slow machine or in a long paste: the bursts that ended meanwhile make one broadcast
// once the thread is free, not one each. At most two more may come: the last burst's, and the one
// asked for when leading began.
TEST_F (SyncManagerTest, BurstsEndedWhileTheMessageThreadIsBusySendOneState)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.manager->setBroadcastInterval (1);
    const auto clip = leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    int received = 0;
    countStates (follower, received);

    for (int i = 1; i <= 20; ++i)
    {
        leader.master()->setClipStart (clip, 96.0 * i, SyncTestInstance::userEdit);

        // Stands for the rest of a slow edit: no message is dispatched meanwhile.
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    EXPECT_TRUE (runUntil ([&] { return received > 0 && follower.describeTrack() == leader.describeTrack(); }));
    runFor (400);
    EXPECT_LE (received, 3) << "one state for each edit on the busy thread";
    EXPECT_EQ (follower.describeTrack(), "1920+960:60, ");
}

TEST_F (SyncManagerTest, ALocalEditDetachesAFollowerAndCancelTakesTheLeadersTrackBack)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    // Changes made by a global change do not count as the user's.
    {
        const Model::ScopedGlobalChange global (true);
        follower.manager->onClipChanged (*follower.master(), follower.master()->getClipUids().front());
    }
    EXPECT_TRUE (follower.manager->isFollowing());

    const auto own = follower.master()->getClipUids().front();
    follower.master()->setClipStart (own, 1920, SyncTestInstance::userEdit);

    EXPECT_FALSE (follower.manager->isFollowing());
    EXPECT_FALSE (follower.autoSync);
    EXPECT_FALSE (follower.manager->isFollowEnabled());
    EXPECT_EQ (follower.questionsAsked, 1);

    // The next registry change does not reconnect a follower that left.
    pollAll();
    follower.manager->onLeaderChanged (leader.manager->getServer()->getOwnPort(), false);
    EXPECT_FALSE (follower.manager->isFollowing());

    ASSERT_TRUE (follower.pendingAnswer);
    follower.pendingAnswer (0);
    EXPECT_TRUE (follower.manager->isFollowing());
    EXPECT_TRUE (runUntil ([&] { return follower.describeTrack() == leader.describeTrack(); }));
    EXPECT_EQ (follower.describeTrack(), "0+960:60, ");
}

TEST_F (SyncManagerTest, AnswerOkStaysDetached)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    follower.master()->setClipLength (follower.master()->getClipUids().front(), 480, SyncTestInstance::userEdit);
    follower.pendingAnswer (1);
    runFor (100);
    EXPECT_FALSE (follower.manager->isFollowing());
    EXPECT_EQ (follower.describeTrack(), "0+480:60, ");
}

TEST_F (SyncManagerTest, ANewInstanceMakesEveryFollowerReconnectAndReceiveTheState)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    // A new connection maps the leader's clips afresh, so a state received again shows in the uids.
    const auto uidsBefore = follower.master()->getClipUids();
    addInstance();
    EXPECT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return follower.master()->getClipUids() != uidsBefore && follower.master()->getClipUids().size() == 1;
        }));
    EXPECT_EQ (follower.describeTrack(), leader.describeTrack());
    EXPECT_TRUE (runUntil ([&] { return instances.back()->describeTrack() == leader.describeTrack(); }));
}

TEST_F (SyncManagerTest, ALeaderThatEndedIsResetByOnePoller)
{
    auto* leader = &addInstance();
    auto& a = addInstance();
    auto& b = addInstance();
    leader->manager->setLeader (true);
    ASSERT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return a.manager->isFollowing() && b.manager->isFollowing();
        }));

    // Ends without leaving: its port stays in "sync_leader".
    const auto deadPort = leader->manager->getServer()->getOwnPort();
    instances.erase (instances.begin());
    ASSERT_EQ (SyncRegistry (registry).read()->leaderPort, deadPort);

    // The first poller finds the port dead and resets it; the second reads the reset under the lock.
    a.manager->timerCallback();
    EXPECT_EQ (SyncRegistry (registry).read()->leaderPort, -1);
    b.manager->timerCallback();
    EXPECT_EQ (SyncRegistry (registry).read()->leaderPort, -1);

    EXPECT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return !a.manager->hasLeader() && !b.manager->hasLeader();
        }));
    EXPECT_TRUE (a.manager->isDisconnected());
    EXPECT_TRUE (b.manager->isDisconnected());
}

TEST_F (SyncManagerTest, LeadingTwiceAndLeavingRestoreTheRoles)
{
    auto& first = addInstance();
    auto& second = addInstance();

    first.manager->setLeader (true);
    const auto stamp = first.manager->getServer()->getRegistry().getChangeStamp();
    first.manager->setLeader (true);
    EXPECT_EQ (first.manager->getServer()->getRegistry().getChangeStamp(), stamp) << "a second call writes nothing";

    ASSERT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return second.manager->isFollowing();
        }));

    // A saved follower follows again once restored; a saved leader leads again.
    second.manager->leaveLiveSync();
    EXPECT_TRUE (second.manager->isDisconnected());
    EXPECT_FALSE (second.autoSync);
    second.manager->restoreRole (false, true);
    EXPECT_TRUE (second.autoSync);
    EXPECT_TRUE (second.manager->isFollowing());

    first.manager->leaveLiveSync();
    EXPECT_FALSE (first.manager->isLeader());
    first.manager->restoreRole (true, false);
    EXPECT_TRUE (first.manager->isLeader());
    EXPECT_EQ (SyncRegistry (registry).read()->leaderPort, first.manager->getServer()->getOwnPort());
}

TEST_F (SyncManagerTest, TheServerHoldsFewConnectionsAndClearsEndedOnes)
{
    auto& leader = addInstance();
    auto* server = leader.manager->getServer();

    std::vector<std::unique_ptr<SyncChannel>> peers;
    for (size_t i = 0; i < SyncServer::maxConnections + 8; ++i)
        if (auto peer = SyncChannel::connect (server->getOwnPort(), 1000))
            peers.push_back (std::move (peer));

    EXPECT_TRUE (runUntil ([&] { return server->getNumConnections() == SyncServer::maxConnections; }));
    runFor (50);
    EXPECT_EQ (server->getNumConnections(), SyncServer::maxConnections);

    peers.clear();
    EXPECT_TRUE (runUntil (
        [&]
        {
            server->poll();
            return server->getNumConnections() == 0;
        }));
}

TEST_F (SyncManagerTest, APeerWithoutTheSecretGetsNothing)
{
    auto& leader = addInstance();
    leader.addClip (0, 960, {60});
    leader.manager->setLeader (true);

    SyncTestInstance intruder {registry};
    SyncConnection connection {intruder, false};
    EXPECT_FALSE (
        connection.connectToLeader (leader.manager->getServer()->getOwnPort(), SyncChannel::makeSecret(), 1000));

    // Without the proof a request is never read.
    auto raw = SyncChannel::connect (leader.manager->getServer()->getOwnPort(), 1000);
    ASSERT_NE (raw, nullptr);
    const auto request = SyncMessage::encodeRequest();
    raw->sendFrame (request.getData(), request.getSize());
    runFor (100);
    EXPECT_FALSE (raw->readFrame (SyncChannel::maxPayloadSize, 300).has_value());
}

TEST_F (SyncManagerTest, ConnectionsResetAtAnyStepLeaveTheLeaderAndItsFollowerWorking)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));

    auto* server = leader.manager->getServer();
    const auto port = server->getOwnPort();
    const auto secret = *server->getSecretOf (port);
    const auto request = SyncMessage::encodeRequest();
    const auto* requestData = static_cast<const std::uint8_t*> (request.getData());
    const Testing::RawPeer::Bytes requestFrame (requestData, requestData + request.getSize());

    // Each step takes the handshake or the follow that far; then the peer resets the connection
    // and the leader broadcasts at once, while its reader may not have seen the reset yet.
    using Step = std::function<void (Testing::RawPeer&)>;
    const std::vector<std::pair<const char*, Step>> steps {
        {"connected", [] (Testing::RawPeer&) {}},
        {"half a header", [] (Testing::RawPeer& peer) { peer.sendBytes ("\xef\xbe", 2); }},
        {"nonce sent", [] (Testing::RawPeer& peer) { peer.sendNonce(); }},
        {"leader's proof read",
         [&] (Testing::RawPeer& peer)
         {
             peer.sendNonce();
             peer.readLeaderProof (secret);
         }},
        {"proof sent", [&] (Testing::RawPeer& peer) { peer.proveAsFollower (secret); }},
        {"state requested",
         [&] (Testing::RawPeer& peer)
         {
             peer.proveAsFollower (secret);
             peer.sendFrame (requestFrame);
         }},
        {"following",
         [&] (Testing::RawPeer& peer)
         {
             peer.proveAsFollower (secret);
             peer.sendFrame (requestFrame);
             runUntil ([&] { return peer.readFrame (1).has_value(); }, 2000);
         }},
    };

    // The leader answers a nonce on its reader thread: a reset that lands after it has seen the nonce
    // but before it answers makes that answer a write into a reset connection. The window is a few
    // microseconds wide, so the resets come after delays that sweep across it.
    for (int delayUs = 0; delayUs < 200; delayUs += 2)
    {
        Testing::RawPeer peer (port);
        ASSERT_TRUE (peer.isConnected());
        peer.sendNonce();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (delayUs);
        while (std::chrono::steady_clock::now() < until)
        {
        }
        peer.reset();
    }

    for (int round = 0; round < 5; ++round)
    {
        for (const auto& [name, step] : steps)
        {
            SCOPED_TRACE (name);
            Testing::RawPeer peer (port);
            ASSERT_TRUE (peer.isConnected());
            step (peer);
            peer.reset();
            server->broadcastState();
            runFor (5);
        }
    }

    leader.addClip (3840, 960, {62}, SyncTestInstance::userEdit);
    EXPECT_TRUE (runUntil ([&] { return follower.describeTrack() == leader.describeTrack(); }));
    EXPECT_TRUE (follower.manager->isFollowing());
    EXPECT_TRUE (runUntil (
        [&]
        {
            server->poll();
            return server->getNumConnections() == 1;
        }))
        << "only the follower's connection is held";

    Testing::RawPeer newcomer (port);
    ASSERT_TRUE (newcomer.proveAsFollower (secret));
    ASSERT_TRUE (newcomer.sendFrame (requestFrame));
    EXPECT_TRUE (runUntil ([&] { return newcomer.readFrame (1).has_value(); }));
}

TEST_F (SyncManagerTest, AFloodOfLocalConnectionsLocksNoFollowerOutOnceItEnds)
{
    auto& leader = addInstance();
    auto* server = leader.manager->getServer();
    const auto port = server->getOwnPort();
    const auto secret = *server->getSecretOf (port);

    // The message loop does not run here, so nothing prunes the server's list meanwhile: a place
    // must come free as soon as its connection ends. A refused peer reads no proof from the leader.
    const auto followerGetsIn = [&] (int attempts)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            Testing::RawPeer peer (port);

            if (peer.isConnected() && peer.proveAsFollower (secret))
                return true;

            juce::Thread::sleep (10);
        }
        return false;
    };

    {
        SCOPED_TRACE ("peers that reset at once");
        for (int i = 0; i < 200; ++i)
            Testing::RawPeer (port).reset();

        EXPECT_TRUE (followerGetsIn (50));
    }

    server->poll();

    {
        SCOPED_TRACE ("peers that hold every place, then close");
        std::vector<Testing::RawPeer> flood;
        for (size_t i = 0; i < SyncServer::maxConnections; ++i)
            flood.emplace_back (port);

        EXPECT_FALSE (followerGetsIn (1)) << "refused while the flood holds every place";
        flood.clear();
        EXPECT_TRUE (followerGetsIn (50));
    }
}

// One frame is the only form of a full state and peers refuse frames over the limit, so the leader
// sends the notice instead: both sides say so, the follower keeps its track and does not claim to
// follow, and the state goes out again once it fits.
TEST_F (SyncManagerTest, AMainTrackTooLargeForOneFrameIsSaidOnBothSidesAndNotFollowed)
{
    auto& leader = addInstance();
    auto& follower = addInstance();
    leader.addClip (0, 960, {60});
    ASSERT_TRUE (leadUntilFollowed (leader, follower));
    const auto followed = follower.describeTrack();
    EXPECT_FALSE (leader.manager->isTrackTooLarge());

    // Enough chords to take the state over the frame limit, by the size of the first hundred.
    std::vector<unsigned int> added;
    const auto addChords = [&] (size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto root = 48 + (int) (added.size() % 12);
            added.push_back (leader.addClip (960.0 * (double) (added.size() + 1), 960, {root, root + 4, root + 7}));
        }
    };

    addChords (100);
    const auto perHundred = SyncState::capture (leader).getSize() / 100 * 100;
    addChords (SyncChannel::maxPayloadSize / perHundred * 100);
    ASSERT_GT (SyncState::capture (leader).getSize(), SyncChannel::maxPayloadSize);

    // The chords above tell no observer, so only this user's edit asks for the broadcast (the one
    // asked for when leading began may have gone out before them).
    leader.master()->setClipStart (added.back(), 960.0 * (double) (added.size() + 1), SyncTestInstance::userEdit);

    EXPECT_TRUE (
        runUntil ([&] { return leader.manager->isTrackTooLarge() && follower.manager->isTrackTooLarge(); }, 120000));
    EXPECT_TRUE (leader.manager->isLeader());
    EXPECT_FALSE (follower.manager->isFollowing()) << "a follower without the leader's track claims to follow";
    EXPECT_EQ (follower.describeTrack(), followed);

    // A follower that joins now is told so in answer to its request.
    auto& late = addInstance();
    EXPECT_TRUE (runUntil (
        [&]
        {
            pollAll();
            return late.manager->isTrackTooLarge();
        },
        120000));
    EXPECT_FALSE (late.manager->isFollowing());

    for (const auto uid : added)
        leader.main->deleteClip (uid, SyncTestInstance::userEdit);

    EXPECT_TRUE (runUntil (
        [&]
        {
            return follower.manager->isFollowing() && late.manager->isFollowing()
                   && follower.describeTrack() == leader.describeTrack()
                   && late.describeTrack() == leader.describeTrack();
        },
        120000));
    EXPECT_FALSE (leader.manager->isTrackTooLarge());
    EXPECT_FALSE (follower.manager->isTrackTooLarge());
}

} // namespace
} // namespace Quorel::Sync

namespace Quorel::Sync
{
namespace
{
using Testing::PeerProcess;

/** A leader in this process and followers in processes of their own (the follower program). */
class SyncAcrossProcessesTest : public SyncManagerTest
{
protected:
    /** Clips of four notes whose state is larger than what the socket of a stopped follower takes. */
    static constexpr int stalledStateClips = 600;

    /** How soon a follower that can reach its leader again holds the leader's edit. Under the
        sanitizers capturing, sending and applying the state of stalledStateClips alone take several
        seconds on a loaded machine.
    */
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    static constexpr int rejoinWithinMs = 30000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
    static constexpr int rejoinWithinMs = 30000;
#else
    static constexpr int rejoinWithinMs = 5000;
#endif
#else
    static constexpr int rejoinWithinMs = 5000;
#endif

    std::unique_ptr<PeerProcess> startPeer (const char* name, bool leads = false)
    {
        const juce::File program (QUOREL_SYNC_PEER);
        EXPECT_TRUE (program.existsAsFile()) << program.getFullPathName();
        auto peer = std::make_unique<PeerProcess> (program, registry, folder.getChildFile (name), leads);
        EXPECT_TRUE (peer->isStarted());
        return peer;
    }

    /** Runs this process's message loop, where the leader answers, until the peer reports the line. */
    static ::testing::AssertionResult waitForLine (const PeerProcess& peer, const std::string& line,
                                                   int timeoutMs = 20000)
    {
        if (runUntil ([&] { return peer.lastLine() == line; }, timeoutMs))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the follower last showed \"" << peer.lastLine() << "\"";
    }

    static std::string following (const SyncTestInstance& leader) { return "following " + leader.describeTrack(); }
};

TEST_F (SyncAcrossProcessesTest, AFollowerInAnotherProcessFollowsTheLeader)
{
    auto& leader = addInstance();
    leader.addClip (0, 960, {60, 64, 67});
    leader.addClip (960, 960, {57, 60, 64});
    leader.manager->setLeader (true);

    const auto peer = startPeer ("report.txt");
    ASSERT_TRUE (waitForLine (*peer, "following 0+960:60,64,67, 960+960:57,60,64, "));

    leader.addClip (3840, 480, {62}, SyncTestInstance::userEdit);
    EXPECT_TRUE (waitForLine (*peer, following (leader)));
}

// A leader killed outright leaves the registry as it was, so nothing but the ended connection tells
// its follower.
TEST_F (SyncAcrossProcessesTest, AFollowerWhoseLeaderEndedShowsThatItDoesNotFollow)
{
    auto leader = startPeer ("leader.txt", true);
    ASSERT_TRUE (waitForLine (*leader, "leading 0+960:60,64,67, 960+960:57,60,64, "));

    auto& follower = addInstance();
    ASSERT_TRUE (runUntil (
        [&] { return follower.manager->isFollowing() && follower.master()->getClipUids().size() == 2; }, 20000));

    leader.reset();
    EXPECT_TRUE (runUntil ([&] { return !follower.manager->isFollowing(); }));
    EXPECT_TRUE (follower.manager->hasLeader()) << "the registry still names the ended leader";
    EXPECT_TRUE (follower.manager->isDisconnected());
    EXPECT_EQ (follower.describeTrack(), "0+960:60,64,67, 960+960:57,60,64, ");
}

// The stopped follower's socket fills while the other takes the state: the broadcast hands both
// their bytes and returns, the stopped one alone is dropped at the stall limit, and once resumed it
// finds that its connection ended and joins again at a later poll.
TEST_F (SyncAcrossProcessesTest, AStoppedFollowerIsDroppedAloneAndRejoinsOnceItRuns)
{
    auto& leader = addInstance();
    auto* server = leader.manager->getServer();
    leader.addClip (0, 960, {60});
    leader.manager->setLeader (true);

    const auto stopped = startPeer ("stopped.txt");
    const auto running = startPeer ("running.txt");
    ASSERT_TRUE (waitForLine (*stopped, following (leader)));
    ASSERT_TRUE (waitForLine (*running, following (leader)));
    ASSERT_EQ (server->getNumFollowers(), 2u);

    stopped->stop();

    // A state larger than the stopped follower's socket buffers take.
    for (int i = 1; i <= stalledStateClips; ++i)
        leader.addClip (960.0 * i, 960, {60 + i % 12, 64 + i % 12, 67 + i % 12, 70 + i % 12});

    const auto start = juce::Time::getMillisecondCounterHiRes();
    server->broadcastState();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("broadcastMs", juce::String (elapsedMs, 1).toStdString());
    EXPECT_EQ (server->getNumFollowers(), 2u)
        << "the broadcast waited " << elapsedMs << " ms, until the stopped follower was dropped";

    EXPECT_TRUE (waitForLine (*running, following (leader)));
    EXPECT_TRUE (runUntil ([&] { return server->getNumFollowers() == 1; }, 20000))
        << "the stopped follower is dropped at the stall limit";

    stopped->resume();
    leader.addClip (960.0 * (stalledStateClips + 1), 480, {48}, SyncTestInstance::userEdit);
    EXPECT_TRUE (waitForLine (*stopped, following (leader), rejoinWithinMs));
    EXPECT_TRUE (waitForLine (*running, following (leader)));

    const auto runningLines = running->lines();
    const auto isFollowing = [] (const std::string& line) { return line.starts_with ("following "); };
    EXPECT_TRUE (std::all_of (std::find_if (runningLines.begin(), runningLines.end(), isFollowing), runningLines.end(),
                              isFollowing))
        << "the running follower was never dropped";
}

TEST_F (SyncAcrossProcessesTest, AFollowerRefusedWhileThePlacesAreFullJoinsOnceOneFrees)
{
    auto& leader = addInstance();
    auto* server = leader.manager->getServer();
    leader.addClip (0, 960, {60});
    leader.manager->setLeader (true);

    const auto port = server->getOwnPort();
    const auto secret = *server->getSecretOf (port);
    std::vector<Testing::RawPeer> flood;

    for (size_t i = 0; i < SyncServer::maxConnections; ++i)
    {
        flood.emplace_back (port);
        ASSERT_TRUE (flood.back().proveAsFollower (secret));
    }

    ASSERT_TRUE (runUntil ([&] { return server->getNumFollowers() == SyncServer::maxConnections; }));

    const auto peer = startPeer ("report.txt");
    ASSERT_TRUE (waitForLine (*peer, "waiting ")) << "the follower knows the leader and was refused";

    flood.clear();
    leader.addClip (960, 960, {62}, SyncTestInstance::userEdit);
    EXPECT_TRUE (waitForLine (*peer, following (leader), rejoinWithinMs));
}
} // namespace
} // namespace Quorel::Sync
