// A follower in a process of its own, for the live-sync tests across processes. It follows the
// leader named in the registry, polling at the live-sync rate like any instance, and appends a line
// to the report file each time what it shows changes: its state ("following", "too-large" when the
// leader's track is too large to share, "waiting" when it knows a leader and does not follow it,
// "idle"), a space, then its master track. It runs until it is killed, or for 120 s.
// Usage: quorel_sync_peer REGISTRY REPORT

#include "tests/playback/sync/SyncTestInstance.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
std::string describeState (Quorel::Sync::Testing::SyncTestInstance& follower)
{
    const auto& manager = *follower.manager;
    const char* state = manager.isFollowing()       ? "following"
                        : manager.isTrackTooLarge() ? "too-large"
                        : manager.hasLeader()       ? "waiting"
                                                    : "idle";
    return std::string (state) + " " + follower.describeTrack();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: quorel_sync_peer REGISTRY REPORT\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File report (juce::String::fromUTF8 (argv[2]));
    {
        Quorel::Sync::Testing::SyncTestInstance follower (juce::File (juce::String::fromUTF8 (argv[1])));
        follower.startSync();
        std::string reported;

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
