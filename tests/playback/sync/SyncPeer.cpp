// A follower in a process of its own, for the live-sync tests across processes. It follows the
// leader named in the registry, polling at the live-sync rate like any instance, and appends a line
// to the report file each time what it shows changes: its state ("following", "too-large" when the
// leader's track is too large to share, "waiting" when it knows a leader and does not follow it,
// "idle"), a space, then its master track. With "lead" it leads instead, with two chords ("leading").
// It runs until it is killed, or for 120 s.
// Usage: quorel_sync_peer REGISTRY REPORT [lead]

#include "tests/playback/sync/SyncTestInstance.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
std::string describeState (Quorel::Sync::Testing::SyncTestInstance& follower)
{
    const auto& manager = *follower.manager;
    const char* state = manager.isLeader()          ? "leading"
                        : manager.isFollowing()     ? "following"
                        : manager.isTrackTooLarge() ? "too-large"
                        : manager.hasLeader()       ? "waiting"
                                                    : "idle";
    return std::string (state) + " " + follower.describeTrack();
}
} // namespace

int main (int argc, char** argv)
{
    const bool leads = argc == 4 && juce::String (argv[3]) == "lead";

    if (argc != 3 && !leads)
    {
        std::cerr << "usage: quorel_sync_peer REGISTRY REPORT [lead]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File report (juce::String::fromUTF8 (argv[2]));
    {
        Quorel::Sync::Testing::SyncTestInstance follower (juce::File (juce::String::fromUTF8 (argv[1])));
        follower.startSync();
        std::string reported;

        if (leads)
        {
            follower.addClip (0, 960, {60, 64, 67});
            follower.addClip (960, 960, {57, 60, 64});
            follower.manager->setLeader (true);
        }

        Quorel::Sync::Testing::runUntil (
            [&]
            {
                if (auto line = describeState (follower); line != reported)
                {
                    reported = std::move (line);
                    report.appendText (juce::String (reported) + "\n", false, false, nullptr);
                }
                return false;
            },
            120000);
    }

    return 0;
}
