/*
 * Drives the transport block by block with hand-made host positions or none, and checks the
 * position, jump, beat and count-in that come back. Commands such as start, stop, tempo and
 * position wait until processPendingCommands runs, so the tests call it before processBlock
 * wherever a command has to take effect, as an audio callback would. Loop points, the loop switch
 * and the meter can be read back straight after they are set. Observers hear of changes later
 * still, when dispatchPendingNotifications is called. The two small transports below cover the
 * standalone application, which keeps its own tempo and position, and the plug-in, which follows
 * the host.
 */
#include "playback/Transport.h"

#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Quorel::Playback
{
namespace
{

// 60 bpm at 1024 Hz: one quarter note is 1024 samples, so every position below is exact.
constexpr double rate = 1024.0;
constexpr double tempo = 60.0;
// Quarter notes per sample, 1/1024. Being a power of two, it lets 256 samples be exactly 0.25, so
// most checks can use EXPECT_EQ on doubles. Another rate or tempo would bring rounding into them.
constexpr double q = tempo / 60.0 / rate;

using PositionInfo = Transport::PositionInfo;

// Gives no loop points and no looping flag; a test that needs a host loop adds them to the result.
PositionInfo hostAt (double ppq, bool playing)
{
    PositionInfo info;
    info.setBpm (tempo);
    info.setTimeSignature (Transport::TimeSignature {4, 4});
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    return info;
}

/** A standalone transport at the easy tempo and rate, with its commands applied. */
struct StandaloneTransport : Transport
{
    // The tempo is a queued command, so without the call to processPendingCommands the first block
    // would still have none.
    StandaloneTransport() : Transport (true)
    {
        setSampleRate (rate);
        setBpm ((float) tempo);
        processPendingCommands();
    }

    // Applies the queued commands first, so a command given just before this call already shapes
    // the block returned. The empty position means there is no host to follow.
    BlockPosition block (int numSamples)
    {
        processPendingCommands();
        return processBlock (std::nullopt, numSamples, false);
    }
};

// Has no tempo until a block brings one from the host, so getBpm reads 0 before that.
struct PluginTransport : Transport
{
    PluginTransport() : Transport (false) { setSampleRate (rate); }
};

// Keeps every callback in order rather than the last value, so a test sees how often it was told
// as well as what it was told.
struct RecordingObserver : Transport::Observer
{
    void onRunningStateChanged (bool playing) override { running.push_back (playing); }
    void onLoopingChanged (bool looping) override { loopings.push_back (looping); }
    void onLoopPointsChanged (Transport::LoopRange range) override { loops.push_back (range); }
    void onBpmChanged (double value) override { tempos.push_back (value); }

    std::vector<bool> running, loopings;
    std::vector<Transport::LoopRange> loops;
    std::vector<double> tempos;
};

TEST (TransportTest, ABlockBeforePreparationIsAllZeroAndMovesNothing)
{
    // Neither value counts as a prepared rate: 12345.6 must be treated just like 0.
    for (const double sentinel : {12345.6, 0.0})
    {
        SCOPED_TRACE (sentinel);
        Transport transport (false);
        transport.setSampleRate (sentinel);

        // The host is playing at 3.0 with a tempo of 60, so the zeros below can only come from the
        // missing preparation, not from an idle host.
        const auto block = transport.processBlock (hostAt (3.0, true), 512, true);

        EXPECT_FALSE (block.isPlaying);
        EXPECT_EQ (block.startPpq, 0.0);
        EXPECT_EQ (block.endPpq, 0.0);
        EXPECT_EQ (block.ppqPerSample, 0.0);
        EXPECT_FALSE (block.jump.has_value());
        EXPECT_FALSE (transport.isPlaying());
        EXPECT_EQ (transport.getBpm(), 0.0);
    }
}

// Small differences between the host's position and the transport's own are rounding, and
// following them would tear the timeline. Up to about two samples the transport keeps its own
// count and reports no jump; beyond that it takes the host's position. The cases lie on both sides
// of the limit and in both directions.
TEST (TransportTest, HostPlaybackKeepsItsContinuityWithinTwoSamples)
{
    struct Case
    {
        double hostDriftSamples;
        bool jumps;
    };
    constexpr Case cases[] = {{0.0, false}, {1.5, false}, {-1.9, false}, {2.5, true}, {-40.0, true}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.hostDriftSamples);
        PluginTransport transport;

        const auto first = transport.processBlock (hostAt (0.0, true), 256, true);
        EXPECT_TRUE (first.hostStarted);
        EXPECT_TRUE (first.isPlaying);
        EXPECT_EQ (first.endPpq, 0.25);

        // The first block ended at 0.25, so that is where the second is due. A drift of 2.5
        // samples makes the host report 0.25 + 2.5/1024, about 0.25244, which is a jump; with 1.5
        // samples the block still starts at exactly 0.25.
        const double hostPpq = 0.25 + row.hostDriftSamples * q;
        const auto second = transport.processBlock (hostAt (hostPpq, true), 256, true);
        EXPECT_FALSE (second.hostStarted);
        ASSERT_EQ (second.jump.has_value(), row.jumps);

        if (row.jumps)
        {
            EXPECT_EQ (second.jump->kind, Transport::PositionJump::hostMoved);
            EXPECT_EQ (second.jump->fromPpq, 0.25);
            EXPECT_EQ (second.jump->toPpq, hostPpq);
            EXPECT_EQ (second.startPpq, hostPpq);
        }
        else
        {
            EXPECT_EQ (second.startPpq, 0.25);
        }
        EXPECT_DOUBLE_EQ (second.endPpq, second.startPpq + 0.25);
        EXPECT_TRUE (second.isValid (256));
    }
}

TEST (TransportTest, OwnLoopWrapsWhileTheHostPlays)
{
    PluginTransport transport;
    transport.setLoopPointInQuarterNotes (4.0f, 8.0f);
    transport.setIsLooping (true);

    // 7.875 plus 256 samples reaches 8.125: the block wraps to 4.125 where 8 falls, at sample 128.
    const auto block = transport.processBlock (hostAt (7.875, true), 256, true);

    EXPECT_EQ (block.startPpq, 7.875);
    EXPECT_EQ (block.endPpq, 4.125);
    ASSERT_TRUE (block.jump.has_value());
    EXPECT_EQ (block.jump->kind, Transport::PositionJump::hostLoop);
    EXPECT_EQ (block.jump->fromPpq, 8.0);
    EXPECT_EQ (block.jump->toPpq, 4.0);
    EXPECT_EQ (block.jump->sampleOffset, 128);
    EXPECT_TRUE (block.isValid (256));
    // The host never said it was looping, so this flag comes from the transport's own loop.
    EXPECT_TRUE (transport.getPositionInfo().getIsLooping());

    // The host runs on past 8; the transport stays in its loop without a further jump.
    const auto next = transport.processBlock (hostAt (8.125, true), 256, true);
    EXPECT_EQ (next.startPpq, 4.125);
    EXPECT_FALSE (next.jump.has_value());
}

// From 1.875 the loop end at 2 is 0.125 away, which is 128 samples. The other 128 samples of the
// block run on from the loop start, so it ends at 1.125.
TEST (TransportTest, HostLoopWrapIsReportedAtTheCrossingSample)
{
    PluginTransport transport;
    auto host = hostAt (1.875, true);
    host.setIsLooping (true);
    host.setLoopPoints (juce::AudioPlayHead::LoopPoints {1.0, 2.0});

    const auto block = transport.processBlock (host, 256, true);

    EXPECT_EQ (block.endPpq, 1.125);
    ASSERT_TRUE (block.jump.has_value());
    EXPECT_EQ (block.jump->kind, Transport::PositionJump::hostLoop);
    EXPECT_EQ (block.jump->sampleOffset, 128);

    // The host reports its wrapped position: that is the continuation, not a jump.
    host.setPpqPosition (1.125);
    const auto next = transport.processBlock (host, 256, true);
    EXPECT_EQ (next.startPpq, 1.125);
    EXPECT_FALSE (next.jump.has_value());
}

// A block of 512 samples is half a quarter note, so 15.75 would reach 16.25. The end at 16 falls
// at sample 256 and the rest plays from 0, leaving endPpq at 0.25, below startPpq. Code that takes
// endPpq - startPpq as the block's length must look at the jump first.
TEST (TransportTest, InternalLoopWrapsWithTheEndBelowTheStart)
{
    StandaloneTransport transport;
    transport.setLoopPointInQuarterNotes (0.0f, 16.0f);
    transport.setIsLooping (true);
    transport.setTransportPosition (15.75);
    // The 0.0 is not a position to play from: the block below still starts at 15.75, where the
    // command before it put the transport.
    transport.start (0.0);

    const auto block = transport.block (512);

    EXPECT_TRUE (block.isPlaying);
    EXPECT_EQ (block.startPpq, 15.75);
    EXPECT_EQ (block.endPpq, 0.25);
    ASSERT_TRUE (block.jump.has_value());
    EXPECT_EQ (block.jump->kind, Transport::PositionJump::internalLoop);
    EXPECT_EQ (block.jump->fromPpq, 16.0);
    EXPECT_EQ (block.jump->toPpq, 0.0);
    EXPECT_EQ (block.jump->sampleOffset, 256);
    EXPECT_TRUE (block.isValid (512));

    const auto next = transport.block (512);
    EXPECT_EQ (next.startPpq, 0.25);
    EXPECT_EQ (next.endPpq, 0.75);
    EXPECT_FALSE (next.jump.has_value());
}

TEST (TransportTest, PositionCommandDuringPlaybackIsAJumpAtTheBlockStart)
{
    StandaloneTransport transport;
    transport.start (0.0);
    transport.block (256);
    // Positions below zero are held at zero, so the jump goes from 0.25, where the last block
    // ended, to 0 and not to -3.
    transport.setTransportPosition (-3.0);

    const auto block = transport.block (256);

    ASSERT_TRUE (block.jump.has_value());
    EXPECT_EQ (block.jump->kind, Transport::PositionJump::internalMove);
    EXPECT_EQ (block.jump->fromPpq, 0.25);
    EXPECT_EQ (block.jump->toPpq, 0.0);
    EXPECT_EQ (block.jump->sampleOffset, 0);
    EXPECT_EQ (block.startPpq, 0.0);
}

// While counting in, the block positions run through the bar before and up to the held position,
// but the position shown to the user stays at 5.5. The run from -0.0001 to 5.5 takes about 5632
// samples, so with blocks of 100 it ends in the 57th, well within the 100 blocks allowed.
TEST (TransportTest, CountInRunsFromTheBarBeforeAndEndsAtTheHeldPosition)
{
    StandaloneTransport transport;
    transport.setTransportPosition (5.5);
    // A block while stopped applies the position command, so 5.5 is already the held position when
    // the count-in is asked for.
    transport.block (100);
    transport.startWithCountIn();

    constexpr int n = 100; // not a divisor of a quarter note, so the end falls inside a block
    bool first = true;
    for (int i = 0; i < 100; ++i)
    {
        const auto block = transport.block (n);
        if (first)
        {
            // With four quarter notes to the bar, 5.5 lies in the bar from 4 and the bar before
            // begins at 0. The start lies a hair below that bar line, so its beat is still ahead
            // and can be crossed.
            EXPECT_DOUBLE_EQ (block.startPpq, -0.0001);
            first = false;
        }

        if (!block.countInEndSample.has_value())
        {
            EXPECT_TRUE (block.countingIn);
            EXPECT_EQ (transport.getCurrentPositionInQuarterNotes(), 5.5);
            EXPECT_FALSE (block.jump.has_value());
            EXPECT_LT (block.endPpq, 5.5);
            continue;
        }

        const int end = *block.countInEndSample;
        // The fraction of a sample is dropped. The last block starts near 5.46865, which leaves
        // 32.1 samples, so the count-in ends at sample 32.
        EXPECT_EQ (end, (int) ((5.5 - block.startPpq) / q));
        EXPECT_GT (end, 0);
        EXPECT_LT (end, n);
        ASSERT_TRUE (block.jump.has_value());
        EXPECT_EQ (block.jump->kind, Transport::PositionJump::internalMove);
        EXPECT_EQ (block.jump->toPpq, 5.5);
        EXPECT_EQ (block.jump->sampleOffset, end);
        // The samples after the end already play from 5.5: with the end at 32, the other 68 take
        // the block to 5.5 + 68/1024.
        EXPECT_DOUBLE_EQ (block.endPpq, 5.5 + (n - end) * q);
        EXPECT_TRUE (block.isValid (n));

        const auto after = transport.block (n);
        EXPECT_FALSE (after.countingIn);
        EXPECT_TRUE (after.isPlaying);
        // The block after continues where the count-in's last block ended.
        EXPECT_DOUBLE_EQ (after.startPpq, block.endPpq);
        return;
    }
    FAIL() << "the count-in never ended";
}

// Without a tempo a sample has no length in quarter notes, so the count-in can't move towards its
// end. It has to stay counting in with finite numbers; a division by the tempo would show up as
// infinity or NaN. Such a block reports itself as not valid, so callers can tell it from one they
// can play.
TEST (TransportTest, CountInWithoutATempoNeitherEndsNorDividesByZero)
{
    Transport transport (true);
    transport.setSampleRate (rate);
    transport.setTransportPosition (2.0);
    transport.startWithCountIn();

    for (int i = 0; i < 4; ++i)
    {
        transport.processPendingCommands();
        const auto block = transport.processBlock (std::nullopt, 256, false);
        EXPECT_TRUE (block.countingIn);
        EXPECT_TRUE (std::isfinite (block.startPpq));
        EXPECT_TRUE (std::isfinite (block.endPpq));
        EXPECT_FALSE (block.isValid (256));
        EXPECT_TRUE (std::isfinite (*transport.getPositionInfo().getTimeInSeconds()));
    }
}

TEST (TransportTest, BeatCrossingsFollowTheMeter)
{
    struct Case
    {
        int numerator, denominator;
        double beatLength;
        std::vector<double> beatsInBar;
    };
    // The lists begin with 1 because the beat at the starting position isn't reported as a
    // crossing. In 3/8 a beat is half a quarter note, so beat 0 comes round at 1.5 and 3.
    const Case cases[] = {{3, 8, 0.5, {1, 2, 0, 1, 2, 0}}, {4, 4, 1.0, {1, 2, 3, 0, 1, 2}}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.numerator);
        StandaloneTransport transport;
        transport.setTimeSignature (row.numerator, row.denominator, false);
        transport.start (0.0);

        std::vector<double> beats;
        // A block of 200 samples is about 0.195 quarter notes, shorter than either beat, so it can
        // hold one crossing at most. The limit of 400 ends the loop if beats stop being reported.
        for (int i = 0; i < 400 && beats.size() < row.beatsInBar.size(); ++i)
        {
            const auto block = transport.block (200);
            if (!block.beat.has_value())
                continue;
            beats.push_back (block.beat->beatInBar);

            // The crossing sample holds the beat: within one sample of a multiple of the beat.
            const double at = block.startPpq + block.beat->sampleOffset * q;
            // Rounding up makes the check one-sided: the sample may lie on the beat or up to one
            // sample before it. A sample just after the beat would be measured against the next
            // one and fail.
            const double nearestBeat = std::ceil (at / row.beatLength) * row.beatLength;
            EXPECT_LE (nearestBeat - at, q);
        }
        EXPECT_EQ (beats, row.beatsInBar);
    }
}

// A stopped host's position is noted in processBlock but only taken over by the next
// processPendingCommands. That is why the first block still shows 0 and 8 appears before the
// second block runs.
TEST (TransportTest, StoppedHostCursorIsFollowedOneBlockLater)
{
    PluginTransport transport;

    transport.processPendingCommands();
    transport.processBlock (hostAt (8.0, false), 256, true);
    EXPECT_EQ (transport.getCurrentPositionInQuarterNotes(), 0.0);

    transport.processPendingCommands();
    EXPECT_EQ (transport.getCurrentPositionInQuarterNotes(), 8.0);
    transport.processBlock (hostAt (8.0, false), 256, true);
    EXPECT_EQ (transport.getPositionInfo().getPpqPosition(), 8.0);
}

// A stop by the user holds even though the host keeps playing. The position shown is the start of
// the last block played, 0.25, and not its end at 0.5.
TEST (TransportTest, UserStopUnderAPlayingHostFreezesTheShownPosition)
{
    PluginTransport transport;
    transport.processBlock (hostAt (0.0, true), 256, true);
    transport.processBlock (hostAt (0.25, true), 256, true);
    transport.stop (Transport::StopSource::User);
    transport.processPendingCommands();

    EXPECT_FALSE (transport.isPlaying());
    for (double ppq : {0.5, 0.75, 1.0})
    {
        transport.processBlock (hostAt (ppq, true), 256, true);
        EXPECT_EQ (transport.getCurrentPositionInQuarterNotes(), 0.25);
    }

    transport.start (Transport::startOffset);
    transport.processPendingCommands();
    EXPECT_TRUE (transport.isPlaying());

    // The host stops: its stop clears the user stop, and the host cursor is followed again.
    transport.stop (Transport::StopSource::User);
    transport.processPendingCommands();
    const auto stopped = transport.processBlock (hostAt (1.25, false), 256, true);
    EXPECT_FALSE (stopped.isPlaying);
    transport.processPendingCommands();
    EXPECT_EQ (transport.getCurrentPositionInQuarterNotes(), 1.25);
}

TEST (TransportTest, OwnTempoAndMeterApplyOnlyInTheStandaloneApplication)
{
    PluginTransport plugin;
    plugin.setBpm (90.0f);
    plugin.setTimeSignature (7, 8, false);
    plugin.processPendingCommands();
    // The 90 bpm was dropped and not stored for later, since the plug-in takes its tempo from the
    // host alone.
    EXPECT_EQ (plugin.getBpm(), 0.0);

    auto host = hostAt (0.0, false);
    host.setBpm (100.0);
    host.setTimeSignature (Transport::TimeSignature {6, 8});
    plugin.processBlock (host, 256, false);
    EXPECT_EQ (plugin.getBpm(), 100.0);
    EXPECT_EQ (plugin.getTimeSignature(), (Transport::TimeSignature {6, 8}));

    StandaloneTransport standalone;
    standalone.setTimeSignature (0, -2, false);
    // Both numbers are raised to at least 1, which keeps a meter of 0 or a negative denominator
    // out of the bar and beat arithmetic.
    EXPECT_EQ (standalone.getTimeSignature(), (Transport::TimeSignature {1, 1}));
    // Even when handed a host position at 100 bpm, the standalone transport stays at its own 60.
    standalone.processBlock (host, 256, false);
    EXPECT_EQ (standalone.getBpm(), tempo);
}

// A negative point is raised to 0, and an end before the start is moved up to the start. A
// reversed range such as 2 to 1 thus becomes the empty range 2 to 2, and the points are not
// swapped.
TEST (TransportTest, LoopPointsAreNormalised)
{
    struct Case
    {
        float start, end, expectedStart, expectedEnd;
    };
    constexpr Case cases[] = {{2.0f, 1.0f, 2.0f, 2.0f}, {-3.0f, 4.0f, 0.0f, 4.0f}, {1.0f, 5.0f, 1.0f, 5.0f}};

    for (const auto& row : cases)
    {
        StandaloneTransport transport;
        transport.setLoopPointInQuarterNotes (row.start, row.end);
        EXPECT_EQ (transport.getLoopPointsInQuarterNotes(),
                   (Transport::LoopRange {row.expectedStart, row.expectedEnd}));
    }

    StandaloneTransport transport;
    // There are 960 ticks to a quarter note, so these are 2 and 1, and the end is then raised to
    // 2.
    transport.setLoopPointsInTicks (1920, 960);
    EXPECT_EQ (transport.getLoopPointsInQuarterNotes(), (Transport::LoopRange {2.0f, 2.0f}));

    EXPECT_EQ (Transport::makeLoopRange (5.0f, 3.0f), (Transport::LoopRange {5.0f, 5.0f}));
    EXPECT_EQ (Transport::makeLoopRange (-2.0f, -1.0f), (Transport::LoopRange {0.0f, 0.0f}));
}

TEST (TransportTest, LoopRoundTripsAndDamagedDocumentsStayInRange)
{
    StandaloneTransport saved;
    saved.setLoopPointInQuarterNotes (2.5f, 10.0f);
    saved.setIsLooping (true);

    StandaloneTransport restored;
    // deserialize only hands back a function; calling it is what puts the loop in place. Without
    // the second pair of brackets nothing would be restored.
    restored.deserialize (saved.serialize())();
    EXPECT_EQ (restored.getLoopPointsInQuarterNotes(), (Transport::LoopRange {2.5f, 10.0f}));
    EXPECT_TRUE (restored.isLooping());

    StandaloneTransport empty;
    empty.setLoopPointInQuarterNotes (1.0f, 2.0f);
    // An empty document brings back the defaults, 0 to 16 and not looping, and doesn't leave the
    // earlier loop of 1 to 2 standing.
    empty.deserialize ({})();
    EXPECT_EQ (empty.getLoopPointsInQuarterNotes(), (Transport::LoopRange {0.0f, 16.0f}));
    EXPECT_FALSE (empty.isLooping());

    Core::Sequencer::SerializedData damaged;
    // NaN compares false with every number, so a plain range check can let it through; it has to
    // end up as 0.
    damaged.set ("loop_start", std::numeric_limits<float>::quiet_NaN());
    damaged.set ("loop_end", 1.0e30f);
    damaged.set ("is_looping", 3); // another type counts as missing
    StandaloneTransport fromDamaged;
    fromDamaged.deserialize (damaged)();
    const auto [start, end] = fromDamaged.getLoopPointsInQuarterNotes();
    EXPECT_EQ (start, 0.0f);
    EXPECT_GT (end, 0.0f);
    // The loop end must still fit an int once turned into ticks, which limits it to about 2.2
    // million quarter notes. The 1.0e30 in the document is far beyond that.
    EXPECT_LT (end * 960.0f, (float) std::numeric_limits<int>::max());
    EXPECT_FALSE (fromDamaged.isLooping());
}

// Changes are marked and not queued one by one, so switching looping on and off before delivery
// gives a single callback with false. An observer can't count on seeing values that lasted only
// briefly.
TEST (TransportTest, NotificationsReadTheValueCurrentAtDelivery)
{
    StandaloneTransport transport;
    RecordingObserver observer;
    transport.addObserver (&observer);

    transport.setIsLooping (true);
    transport.setIsLooping (false);
    transport.setLoopPointInQuarterNotes (1.0f, 3.0f);
    transport.start (0.0);
    transport.processPendingCommands();
    transport.processBlock (std::nullopt, 256, true);
    transport.dispatchPendingNotifications();

    EXPECT_EQ (observer.loopings, std::vector<bool> {false});
    EXPECT_EQ (observer.loops, (std::vector<Transport::LoopRange> {{1.0f, 3.0f}}));
    EXPECT_EQ (observer.running, std::vector<bool> {true});

    PluginTransport plugin;
    plugin.addObserver (&observer);
    auto host = hostAt (0.0, false);
    host.setBpm (133.0);
    plugin.processBlock (host, 256, true);
    plugin.dispatchPendingNotifications();
    // The same observer also listened to the standalone transport, so the single entry shows that
    // its dispatch reported no tempo.
    EXPECT_EQ (observer.tempos, std::vector<double> {133.0});
    plugin.removeObserver (&observer);
    // The observer is declared after this transport and is destroyed before it, so it must be
    // taken off the list while it still exists.
    transport.removeObserver (&observer);
}

// The nth command sets n bpm, so the tempo afterwards tells how many were accepted: one fewer than
// the queue size. Later commands are lost and don't overwrite earlier ones, and once drained the
// queue takes commands again.
TEST (TransportTest, AFullQueueDropsTheNewestCommands)
{
    StandaloneTransport transport;
    for (int i = 1; i <= 1100; ++i)
        transport.setBpm ((float) i);

    transport.processPendingCommands();
    EXPECT_EQ (transport.getBpm(), (double) (Transport::commandQueueSize - 1));

    transport.setBpm (77.0f);
    transport.processPendingCommands();
    EXPECT_EQ (transport.getBpm(), 77.0);
}

TEST (TransportTest, TheAudioPathAllocatesNothing)
{
    StandaloneTransport standalone;
    standalone.setLoopPointInQuarterNotes (0.0f, 1.0f);
    standalone.setIsLooping (true);
    PluginTransport plugin;
    // This position never moves, so from the second block on the host appears to have gone back
    // 300 samples. That sends the plug-in transport through its jump handling as well as plain
    // playback.
    const auto host = hostAt (3.0, true);

    standalone.setTransportPosition (0.5);
    standalone.startWithCountIn();
    for (int i = 0; i < 8; ++i)
        standalone.setBpm (120.0f);

    // Counting starts only after the setup, but the commands queued above are applied inside the
    // counted stretch. The 64 blocks cover 37.5 quarter notes at 120 bpm, enough for the count-in
    // to finish and the one-quarter loop to wrap many times. Checks stay out of the loop because a
    // failing one would allocate.
    const Testing::ScopedAllocationCounter counter;
    for (int i = 0; i < 64; ++i)
    {
        standalone.processPendingCommands();
        standalone.processBlock (std::nullopt, 300, true);
        plugin.processPendingCommands();
        plugin.processBlock (host, 300, true);
    }
    EXPECT_EQ (counter.getCount(), 0);
}

} // namespace
} // namespace Quorel::Playback
