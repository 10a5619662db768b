#include "tests/playback/sync/RawPeer.h"
#include "tests/playback/sync/SyncTestInstance.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using Quorel::Sync::Testing::runUntil;
using Quorel::Sync::Testing::SyncTestInstance;

/** From an edit of the leader's main track to the follower's track holding it, over loopback,
    with the quiet interval set to 0 (the interval itself is a fixed wait on top).
*/
void BM_LiveSync_propagate (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("sync-benchmark");
    folder.createDirectory();
    const auto registry = folder.getChildFile ("q3_live_sync.sync");
    {
        SyncTestInstance leader (registry), follower (registry);
        leader.startSync (0);
        follower.startSync (0);

        const auto numClips = static_cast<int> (state.range (0));
        for (int i = 0; i < numClips; ++i)
            leader.addClip (960.0 * i, 960.0, {60 + i % 12, 64 + i % 12, 67 + i % 12});

        leader.manager->setLeader (true);
        runUntil (
            [&]
            {
                leader.manager->timerCallback();
                follower.manager->timerCallback();
                return follower.manager->isFollowing()
                       && follower.master()->getClipUids().size() == static_cast<size_t> (numClips);
            },
            10000);

        int received = 0;
        if (auto* connection = follower.manager->getFollowerConnection())
            connection->onStateReceived = [&received] (bool applied) { received += applied ? 1 : 0; };

        const auto first = leader.master()->getClipUids().front();
        double start = 0.0;

        for (auto _ : state)
        {
            start = start == 0.0 ? 480.0 : 0.0;
            const auto before = received;
            leader.master()->setClipStart (first, start, SyncTestInstance::userEdit);

            if (!runUntil ([&] { return received > before; }, 5000))
            {
                state.SkipWithError ("the follower did not receive the state");
                break;
            }
        }

        state.counters["clips"] = static_cast<double> (follower.master()->getClipUids().size());
    }
    folder.deleteRecursively();
}

/** One broadcast on the leader's message thread, with no follower (argument 0) or with one that
    proved the secret and reads nothing (1), so that its socket is full after the first broadcast.
    The difference is what a stalled follower costs the broadcast; the capture of the state is the
    rest. Each run stays well within the stall limit, which would drop the follower.
*/
void BM_LiveSync_broadcastWithAStalledFollower (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("sync-benchmark");
    folder.createDirectory();
    {
        SyncTestInstance leader (folder.getChildFile ("q3_live_sync.sync"));
        leader.startSync();

        for (int i = 0; i < 200; ++i)
            leader.addClip (960.0 * i, 960.0, {60 + i % 12, 64 + i % 12, 67 + i % 12});

        leader.manager->setLeader (true);
        auto* server = leader.manager->getServer();
        std::unique_ptr<Quorel::Sync::Testing::RawPeer> stalled;

        if (state.range (0) == 1)
        {
            stalled = std::make_unique<Quorel::Sync::Testing::RawPeer> (server->getOwnPort());
            stalled->proveAsFollower (*server->getSecretOf (server->getOwnPort()));
            runUntil ([&] { return server->getNumFollowers() == 1; });
            server->broadcastState();
        }

        for (auto _ : state)
            server->broadcastState();

        state.counters["followers"] = static_cast<double> (server->getNumFollowers());
    }
    folder.deleteRecursively();
}

BENCHMARK (BM_LiveSync_broadcastWithAStalledFollower)
    ->Arg (0)
    ->Arg (1)
    ->Iterations (20)
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_LiveSync_propagate)->Arg (16)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
