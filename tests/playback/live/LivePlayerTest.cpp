/*
 * Checks how LivePlayer turns MIDI sequences into note events block by block, above all what
 * becomes of sounding notes when one sequence replaces another mid-play. Tests build sequences
 * from short note lists, hand them to the player and compare the events of the following blocks
 * with literal expectations. A small harness owns the player and a running sample clock, so
 * positions in later blocks continue from earlier ones. A new sequence only shows its effect in
 * the next rendered block, which is why the replacement tests set, render, set and render again.
 */
#include "playback/live/LivePlayer.h"

#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorel::Playback
{
namespace
{

// 120 bpm at 1920 Hz: one tick per sample, so ticks and sample positions read the same.
constexpr PlaybackTiming oneTickPerSample {1920.0, 120.0, 960.0, -1.0};

// Start and length are in ticks. The default velocity of 1.0 becomes MIDI velocity 127 unless the
// player scales it.
struct NoteSpec
{
    int note;
    double start;
    double length;
    int channel = 1;
    float velocity = 1.0f;
};

// Notes may be listed in any order, as addEvent inserts by timestamp. Events with equal times keep
// the order of adding, so the note-on of a zero-length note stays ahead of its note-off.
LivePlayer::SequencePtr makeSequence (std::initializer_list<NoteSpec> notes)
{
    auto sequence = std::make_shared<juce::MidiMessageSequence>();
    for (const auto& spec : notes)
    {
        sequence->addEvent (juce::MidiMessage::noteOn (spec.channel, spec.note, spec.velocity), spec.start);
        sequence->addEvent (juce::MidiMessage::noteOff (spec.channel, spec.note), spec.start + spec.length);
    }
    // Links each note-on to its note-off. It has to follow the last addEvent call, as events added
    // later would stay unlinked.
    sequence->updateMatchedPairs();
    return sequence;
}

struct Event
{
    bool on;
    int note;
    int sample;
    int velocity;

    bool operator== (const Event& other) const
    {
        return on == other.on && note == other.note && sample == other.sample && velocity == other.velocity;
    }
};

// GoogleTest finds this operator through the argument's namespace and prints a failed comparison
// as "on 60 @480 v127" instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const Event& event)
{
    return stream << (event.on ? "on " : "off ") << event.note << " @" << event.sample << " v" << event.velocity;
}

// Controllers and other messages are dropped. JUCE's isNoteOn is false for velocity 0, so a
// note-on with velocity 0 would be listed as an off.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer, int sampleOffset = 0)
{
    std::vector<Event> events;
    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOnOrOff())
            events.push_back ({message.isNoteOn(), message.getNoteNumber(), metadata.samplePosition + sampleOffset,
                               message.getVelocity()});
    }
    return events;
}

/** Renders blocks of the given size and collects the note events on one running sample clock. */
struct Rendering
{
    explicit Rendering (PlaybackTiming timing = oneTickPerSample) : player (timing) {}

    std::vector<Event> render (int blocks, int blockSize)
    {
        std::vector<Event> events;
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer out;
            lastResult = player.renderBlock (out, blockSize, 0, {});
            // Positions in the buffer start at 0 for every block, so the clock has to be added
            // before it advances: sample 20 of the second 480-sample block becomes 500.
            const auto these = eventsOf (out, clock);
            events.insert (events.end(), these.begin(), these.end());
            clock += blockSize;
        }
        return events;
    }

    LivePlayer player;
    // Runs on across render calls and is not touched by setSequence, so samples expected after a
    // replacement still count from the first block of the test.
    int clock = 0;
    bool lastResult = false;
};

TEST (LivePlayerTest, PlaysOnceAndReportsProgressUntilItsEnd)
{
    Rendering rendering;
    // Velocity 0.5 gives 63.5, which rounds to 64. The last note ends at 600 + 360 = 960, the
    // length that progress is measured against, so one block of 480 is half of it.
    const auto sequence = makeSequence ({{60, 0.0, 480.0, 1, 0.5f}, {64, 600.0, 360.0}});
    rendering.player.setSequence (sequence, 1.0f, {});

    const auto first = rendering.render (1, 480);
    EXPECT_TRUE (rendering.lastResult);
    EXPECT_FLOAT_EQ (rendering.player.getProgress(), 0.5f);
    EXPECT_EQ (first, (std::vector<Event> {{true, 60, 0, 64}}));

    const auto second = rendering.render (1, 480);
    EXPECT_TRUE (rendering.lastResult);
    EXPECT_FLOAT_EQ (rendering.player.getProgress(), 1.0f);
    EXPECT_EQ (second, (std::vector<Event> {{false, 60, 480, 0}, {true, 64, 600, 127}}));

    // The closing note-off at tick 960 falls in the next block, after which nothing plays.
    const auto third = rendering.render (1, 480);
    EXPECT_FALSE (rendering.lastResult);
    EXPECT_FLOAT_EQ (rendering.player.getProgress(), -1.0f);
    EXPECT_EQ (third, (std::vector<Event> {{false, 64, 960, 0}}));
    // The position has moved on to 1440, past the end of the sequence, and 1440 / 1920 is 0.75.
    EXPECT_FLOAT_EQ (rendering.player.progressAgainst (1920.0), 0.75f);
}

TEST (LivePlayerTest, ScalesNoteOnVelocities)
{
    Rendering rendering;
    rendering.player.setSequence (makeSequence ({{60, 0.0, 100.0}}), 0.5f, {});
    EXPECT_EQ (rendering.render (1, 480).front().velocity, 64);

    // The leading true starts the new sequence from its beginning, so its note at tick 0 sounds at
    // sample 480. A scale of 3 would exceed the MIDI range, so the velocity stops at 127.
    rendering.player.setSequence (makeSequence ({{60, 0.0, 100.0}}), 3.0f, {true, {}, {}, false});
    const auto events = rendering.render (1, 480);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0], (Event {true, 60, 480, 127}));
}

TEST (LivePlayerTest, LoopsOverTheLengthRoundedUpToTheGrid)
{
    struct Case
    {
        const char* name;
        double loopGrid;
        // The arrays behind these lists live as long as the cases array, because aggregate
        // initialisation extends their lifetime.
        std::initializer_list<NoteSpec> notes;
        // Only starts below sample 4200 can appear: a loop of 1500 ticks gives 0, 1500 and 3000,
        // but not 4500.
        std::vector<int> noteOnSamples;
    };
    // Blocks of 700 samples over 4200 ticks.
    const Case cases[] = {
        // 1.5 beats with a one-beat grid repeat every 1920 ticks; the wraps fall inside blocks.
        {"grid rounds up", 960.0, {{60, 0.0, 1440.0}, {62, 100.0, 200.0}}, {0, 100, 1920, 2020, 3840, 3940}},
        {"no loop", -1.0, {{60, 0.0, 1440.0}}, {0}},
        // A grid of 0 repeats the sequence over its own length.
        {"grid 0", 0.0, {{60, 0.0, 1500.0}}, {0, 1500, 3000}},
        // A sequence of length 0 repeats once per grid, not once per block.
        {"length 0", 960.0, {{60, 0.0, 0.0}}, {0, 960, 1920, 2880, 3840}},
        {"length 0 without grid", 0.0, {{60, 0.0, 0.0}}, {0}},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        Rendering rendering ({1920.0, 120.0, 960.0, row.loopGrid});
        rendering.player.setSequence (makeSequence (row.notes), 1.0f, {});

        std::vector<int> noteOns;
        for (const auto& event : rendering.render (6, 700))
            if (event.on)
                noteOns.push_back (event.sample);
        EXPECT_EQ (noteOns, row.noteOnSamples);
    }
}

// With default options the new sequence takes over at the position already reached, tick 480,
// rather than at its own start.
TEST (LivePlayerTest, ReplacementKeepsSharedNotesAndFlushesTheRest)
{
    Rendering rendering;
    rendering.player.setSequence (makeSequence ({{60, 0.0, 1920.0}, {64, 0.0, 1920.0}}), 1.0f, {});
    rendering.render (1, 480);

    // The new sequence holds 60 across tick 480, so it rings on; 64 is ended at the switch.
    rendering.player.setSequence (makeSequence ({{60, 0.0, 960.0}, {67, 0.0, 960.0}}), 1.0f, {});
    // 67 began before the switch and is not started late here, yet its note-off at 960 is still
    // passed on. The two blocks run to sample 1440 and so cover both ends.
    const auto events = rendering.render (2, 480);
    EXPECT_EQ (events, (std::vector<Event> {{false, 64, 480, 0}, {false, 60, 960, 0}, {false, 67, 960, 0}}));
}

TEST (LivePlayerTest, ChaseStartsNotesInProgressLongEnoughToHear)
{
    for (const double window : {240.0, 960.0})
    {
        SCOPED_TRACE (window);
        Rendering rendering;
        rendering.player.setSequence (makeSequence ({{60, 0.0, 1920.0}}), 1.0f, {});
        rendering.render (1, 480);

        // 72 has 520 ticks left at the switch point: chased with the small window only.
        rendering.player.setSequence (makeSequence ({{72, 0.0, 1000.0}}), 1.0f, {false, {}, window, false});
        const auto events = rendering.render (1, 480);

        // The new sequence has no 60, so that note ends at the switch with either window. The
        // note-off of 72 at 1000 lies beyond this block, which stops at 960.
        std::vector<Event> expected {{false, 60, 480, 0}};
        if (window < 520.0)
            expected.push_back ({true, 72, 480, 127});
        EXPECT_EQ (events, expected);
    }
}

TEST (LivePlayerTest, LegatoLetsAnOldNoteRingToItsEndWithinTheWindow)
{
    for (const double window : {960.0, 120.0})
    {
        SCOPED_TRACE (window);
        Rendering rendering;
        rendering.player.setSequence (makeSequence ({{60, 0.0, 680.0}}), 1.0f, {});
        rendering.render (1, 480);

        // 60 would end 200 ticks after the switch.
        rendering.player.setSequence (makeSequence ({{64, 500.0, 960.0}}), 1.0f, {false, {}, window, true});
        const auto events = rendering.render (1, 480);

        // The velocities tell the two kinds of note-off apart: the postponed one at 680 carries
        // 127, the one sent at the switch carries 0.
        const std::vector<Event> expected = window > 200.0
                                                ? std::vector<Event> {{true, 64, 500, 127}, {false, 60, 680, 127}}
                                                : std::vector<Event> {{false, 60, 480, 0}, {true, 64, 500, 127}};
        EXPECT_EQ (events, expected);
    }
}

TEST (LivePlayerTest, LegatoGivesWayToTheSameNoteStruckAgain)
{
    Rendering rendering;
    rendering.player.setSequence (makeSequence ({{60, 0.0, 680.0}}), 1.0f, {});
    rendering.render (1, 480);

    // The window alone would let the old 60 ring until 680, but the new 60 starts at 500 and that
    // late note-off would cut it short. The old note therefore ends at the switch.
    rendering.player.setSequence (makeSequence ({{60, 500.0, 400.0}}), 1.0f, {false, {}, 960.0, true});
    const auto events = rendering.render (1, 480);
    EXPECT_EQ (events, (std::vector<Event> {{false, 60, 480, 0}, {true, 60, 500, 127}, {false, 60, 900, 0}}));
}

TEST (LivePlayerTest, StoppingEndsEverySoundingNoteAtTheFirstSample)
{
    Rendering rendering;
    rendering.player.setSequence (makeSequence ({{60, 0.0, 1920.0}, {64, 10.0, 1920.0}}), 1.0f, {});
    rendering.render (1, 480);

    juce::MidiBuffer out;
    // A block of no samples emits nothing and leaves the sequence playing, with both notes still
    // held.
    EXPECT_TRUE (rendering.player.renderBlock (out, 0, 0, {}));
    EXPECT_TRUE (out.isEmpty());

    rendering.player.setSequence (nullptr, 1.0f, {});
    juce::MidiBuffer noteOffs;
    // The note-offs go to the separate buffer, at the start sample 100 passed in rather than at 0.
    EXPECT_FALSE (rendering.player.renderBlock (out, 256, 100, {&noteOffs, true}));
    EXPECT_TRUE (out.isEmpty());
    EXPECT_EQ (eventsOf (noteOffs), (std::vector<Event> {{false, 60, 100, 0}, {false, 64, 100, 0}}));
    EXPECT_FLOAT_EQ (rendering.player.getProgress(), -1.0f);
    // A sequence that ran to its end still has a position to compare; after a stop the result is
    // -1 for any length.
    EXPECT_FLOAT_EQ (rendering.player.progressAgainst (960.0), -1.0f);

    // Nothing is left to end.
    EXPECT_TRUE (rendering.render (1, 480).empty());
}

TEST (LivePlayerTest, AClockWithoutTempoHoldsThePosition)
{
    // With a sample rate of 0 no ticks pass, so even the note at tick 0 stays silent while the
    // player still reports that it is playing.
    Rendering rendering ({0.0, 120.0, 960.0, 960.0});
    rendering.player.setSequence (makeSequence ({{60, 0.0, 100.0}}), 1.0f, {});
    EXPECT_TRUE (rendering.render (1, 480).empty());
    EXPECT_TRUE (rendering.lastResult);

    rendering.player.setTiming ({1920.0, 0.0, 960.0, 960.0});
    EXPECT_TRUE (rendering.render (1, 480).empty());
}

TEST (LivePlayerTest, RenderingAndReplacingAllocateNothing)
{
    // One tick is 25 samples here, so a block of 512 covers 20.48 ticks. A loop of 960 ticks lasts
    // about 47 blocks, just under the 50 between replacements, so the run covers wraps too.
    LivePlayer player ({48000.0, 120.0, 960.0, 960.0});
    const auto first = makeSequence ({{60, 0.0, 700.0}, {64, 0.0, 700.0}, {67, 240.0, 200.0}});
    const auto second = makeSequence ({{62, 0.0, 900.0}, {65, 0.0, 900.0}});
    juce::MidiBuffer out;
    out.ensureSize (4096);
    const LivePlayer::StartOptions legato {false, {}, 960.0, true};

    // The sequences and the output storage are created before counting starts, and clearing a
    // MidiBuffer keeps its storage, so anything counted comes from the loop.
    const Testing::ScopedAllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        out.clear();
        // Replaces at blocks 25, 75 and so on up to 375, taking second and first in turn. The
        // blocks before 25 render with no sequence set.
        if (block % 50 == 25)
            player.setSequence (block % 100 == 25 ? second : first, 0.8f, legato);
        player.renderBlock (out, 512, 0, {});
    }
    EXPECT_EQ (counter.getCount(), 0);
}

} // namespace
} // namespace Quorel::Playback
