// A follower in a process of its own, for the live-sync test across processes. It follows the
// leader named in the registry and writes its master track to the report file each time the
// track holds the next expected number of clips, then exits 0; 1 when 20 s pass first.
// Usage: quorel_sync_peer REGISTRY REPORT COUNT...

#include "tests/playback/sync/SyncTestInstance.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: quorel_sync_peer REGISTRY REPORT COUNT...\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File report (juce::String::fromUTF8 (argv[2]));
    int result = 1;
    {
        Quorel::Sync::Testing::SyncTestInstance follower (juce::File (juce::String::fromUTF8 (argv[1])));
        follower.startSync();

        for (int i = 3; i < argc; ++i)
        {
            const auto expected = static_cast<size_t> (std::atoi (argv[i]));
            const auto reached = Quorel::Sync::Testing::runUntil (
                [&]
                {
                    follower.manager->timerCallback();
                    return follower.manager->isFollowing() && follower.master()->getClipUids().size() == expected;
                },
                20000);

            if (!reached)
                break;

            report.appendText (juce::String (follower.describeTrack()) + "\n");

            if (i == argc - 1)
                result = 0;
        }
    }

    return result;
}
