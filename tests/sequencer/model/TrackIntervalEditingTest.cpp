/*
 * Exercises the lane edits that work on a span of time, together with the grid rounding and
 * tolerant comparison of the timeline maths. Most lane tests place clips unrecorded, run an edit
 * as the user's and compare start, length and offset with literal numbers. An edit that cuts a
 * clip leaves the original uid on the left part and makes a copy for the right, so several checks
 * ask which uid survived. The last two tests turn to recording: unrecorded edits must leave
 * nothing to undo, and each recorded edit must undo and redo as one step, judged by the whole
 * project document.
 */
#include "tests/sequencer/ModelFixture.h"

#include "sequencer/model/TimelineMath.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "tests/sequencer/model/ModelDocument.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

class TrackIntervalEditingTest : public ModelFixture
{
protected:
    /** start, length and offset of every placed clip, in start order; uids left out, since the copies
        a split or a clear makes get uids of their own.
    */
    using Spans = std::vector<std::tuple<double, double, double>>;

    // Depends on getClipUids returning start order, so the result can be compared with a literal
    // list; the doubles have to match exactly.
    static Spans spansOf (const Track& track)
    {
        Spans result;

        for (auto uid : track.getClipUids())
            result.emplace_back (track.getClipStart (uid), track.getClipLength (uid), track.getClipContentOffset (uid));

        return result;
    }

    // Comparing neighbours is enough because the uids come in start order. Clips that merely touch
    // pass, and so does a lane with no clip or one.
    static void expectNoOverlaps (const Track& track)
    {
        const auto uids = track.getClipUids();

        for (size_t i = 1; i < uids.size(); ++i)
            EXPECT_LE (track.getClipStart (uids[i - 1]) + track.getClipLength (uids[i - 1]),
                       track.getClipStart (uids[i]))
                << "clips " << uids[i - 1] << " and " << uids[i] << " overlap";
    }

    /** A clip of its own notes placed on the lane. */
    unsigned int place (double start, double length, double offset = 0.0, bool detached = false)
    {
        const auto clip = makeClip (*arrangement, {{0, 240, 60}}, false, detached);
        // Attached unrecorded, so that the setup adds no placement step to the undo history in
        // front of the edit under test.
        lane->attachClip (clip->getUid(), {start, length, offset}, quiet);
        return clip->getUid();
    }

    // The initialiser runs during construction, once the ModelFixture base is built, so
    // arrangement must exist by then; setting it in SetUp would be too late.
    std::shared_ptr<Track> lane = makeTrack (*arrangement, "Lane");
};

TEST (TimelineMathTest, SnapToGridRoundsHalvesAwayFromZeroAndAGridOfZeroKeepsTheValue)
{
    struct Case
    {
        double value, grid, expected;
    };

    // 2520 on 240 is 10.5 steps and goes up to 11, giving 2640, while 2500 is about 10.4 steps and
    // goes down to 2400. Dividing 1234.5 by 1e-310 overflows to infinity, so so small a grid has
    // to act like zero. -1e300 lies far outside any integer type and must still come back
    // unchanged.
    static constexpr Case cases[] {
        {1439.5, 1.0, 1440.0},   {-0.5, 1.0, -1.0},       {480.0, 960.0, 960.0},    {-480.0, 960.0, -960.0},
        {479.0, 960.0, 0.0},     {1234.5, 0.0, 1234.5},   {1234.5, 1e-310, 1234.5}, {1234.5, -0.0, 1234.5},
        {2500.0, 240.0, 2400.0}, {2520.0, 240.0, 2640.0}, {-1e300, 1.0, -1e300},
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToGrid (c.value, c.grid), c.expected) << c.value << " on " << c.grid;

    EXPECT_TRUE (approximatelyEqual (3840.0, std::nextafter (3840.0, 4000.0)));
    EXPECT_FALSE (approximatelyEqual (3840.0, 3840.001));
    // A tolerance scaled only by the operands would fail here, since the difference is as large as
    // the larger operand; values near zero need an absolute floor.
    EXPECT_TRUE (approximatelyEqual (0.0, DBL_MIN));
    // The difference and a tolerance scaled by the larger operand are both infinite here, so
    // comparing just those two would wrongly report equality.
    EXPECT_FALSE (approximatelyEqual (std::numeric_limits<double>::infinity(), DBL_MAX));
    // Infinity minus infinity is NaN, which fails every ordered comparison, so equal infinities
    // cannot be recognised by their difference.
    EXPECT_TRUE (approximatelyEqual (std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()));
}

TEST_F (TrackIntervalEditingTest, SplitCutsStrictlyInsideAndOnlyADetachedRightPartKeepsPlaying)
{
    struct Case
    {
        const char* name;
        bool detached;
        double time;
        Spans expected;
    };

    const auto justAfter = std::nextafter (960.0, 2000.0);

    // The clip covers [960, 2880) with offset 480. Cut at 1440, it leaves 480 on the left and 1440
    // on the right; the detached right part starts 480 further into its notes, at offset 960,
    // while one following the master track gets 0. The remaining rows must leave the clip whole.
    const Case cases[] {
        {"detached", true, 1440, {{960, 480, 480}, {1440, 1440, 960}}},
        {"following the master track", false, 1440, {{960, 480, 480}, {1440, 1440, 0}}},
        {"at the start", true, 960, {{960, 1920, 480}}},
        {"within an epsilon of the start", true, justAfter, {{960, 1920, 480}}},
        {"at the end", true, 2880, {{960, 1920, 480}}},
        {"before the clip", true, 480, {{960, 1920, 480}}},
        {"negative", true, -1, {{960, 1920, 480}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto uid = place (960, 1920, 480, c.detached);

        const auto right = lane->splitClipAt (c.time, userEdit);

        EXPECT_EQ (spansOf (*lane), c.expected);
        // A returned uid of 0 means that nothing was split, so it has to agree with the number of
        // expected spans.
        EXPECT_EQ (right != 0, c.expected.size() == 2);

        if (right != 0)
        {
            EXPECT_EQ (lane->getClipStart (uid), 960) << "the left part keeps the clip";
            EXPECT_EQ (lane->getClipStart (right), c.time);
            EXPECT_EQ (lastTransactionName(), "Track::splitClipAt");
        }

        // The lane must be empty again before the next row, because spansOf lists every clip on
        // it.
        arrangement->deleteClip (uid, quiet);
        arrangement->deleteClip (right, quiet);
    }
}

TEST_F (TrackIntervalEditingTest, ClearingKeepsThePartsOutsideAndTheClipsAskedFor)
{
    const auto whole = place (0, 3840);
    const auto kept = place (3840, 960);
    const auto gone = place (4800, 960);

    // The second argument is a length, so the interval is [960, 6720). The first clip is cut at
    // 960, the listed one stays although it lies wholly inside, and the last is deleted.
    lane->clearInterval (960, 5760, {kept}, 1.0, userEdit);

    EXPECT_EQ (spansOf (*lane), (Spans {{0, 960, 0}, {3840, 960, 0}}));
    EXPECT_EQ (lane->getClipUids().front(), whole);
    EXPECT_NE (arrangement->getClip (kept), nullptr);
    EXPECT_EQ (arrangement->getClip (gone), nullptr) << "a cleared clip leaves the arrangement";

    // [960, 2880) now only touches the end of the first clip, so nothing changes; the next call
    // covers exactly [0, 960) and removes that clip.
    lane->clearInterval (960, 1920, {}, 1.0, userEdit);
    lane->clearInterval (0, 960, {}, 1.0, userEdit);
    EXPECT_EQ (spansOf (*lane), (Spans {{3840, 960, 0}}));

    // Clearing [960, 1920) of one clip [0, 3840) leaves two, the right one a copy.
    const auto single = place (0, 3840);
    lane->clearInterval (960, 960, {}, 1.0, userEdit);
    EXPECT_EQ (spansOf (*lane), (Spans {{0, 960, 0}, {1920, 1920, 0}, {3840, 960, 0}}));
    EXPECT_EQ (lane->getClipUidAtTime (0), single);
    EXPECT_NE (lane->getClipUidAtTime (1920), single);
}

TEST_F (TrackIntervalEditingTest, CopiesAreCutToTheIntervalAndPlacedNowhere)
{
    place (0, 960);
    place (1200, 480, 0, true);

    // The interval is [480, 1440), and the returned starts count from 480, not from the beginning
    // of the lane.
    const auto placements = lane->copyClipsInInterval (480, 960, 1.0, userEdit);
    ASSERT_EQ (placements.size(), 2u);

    EXPECT_EQ (placements[0].start, 0);
    EXPECT_EQ (placements[0].length, 480);
    EXPECT_EQ (placements[0].contentOffset, 0) << "a clip following the master track needs no offset";

    // The detached clip begins at 1200, which is 720 into the interval, and is cut at 1440 after
    // 240. Its head is untouched, so the offset stays 0.
    EXPECT_EQ (placements[1].start, 720);
    EXPECT_EQ (placements[1].length, 240);
    EXPECT_EQ (placements[1].contentOffset, 0);

    for (const auto& placement : placements)
    {
        EXPECT_NE (arrangement->getClip (placement.clipUid), nullptr);
        // Track uid 0 means on no track: the copies exist in the arrangement, but the caller still
        // has to place them.
        EXPECT_EQ (arrangement->getTrackUidOfClip (placement.clipUid), 0u);
    }

    // A detached clip cut at its head is copied from where the cut falls in its notes.
    const auto headCut = lane->copyClipsInInterval (1440, 960, 1.0, userEdit);
    ASSERT_EQ (headCut.size(), 1u);
    // The clip [1200, 1680) is entered at 1440, so 240 of it remains and its notes are read from
    // 240 on.
    EXPECT_EQ (headCut[0].start, 0);
    EXPECT_EQ (headCut[0].length, 240);
    EXPECT_EQ (headCut[0].contentOffset, 240);
}

TEST_F (TrackIntervalEditingTest, CopyingIntoAnotherRangeOverwritesItAndRefusesEmptyRanges)
{
    place (0, 960);
    place (960, 960);
    const auto underneath = place (2400, 960);

    // Copies [480, 1440) onto [1920, 2880). The sources stay uncut; their copied parts land at
    // 1920 and 2400, each 480 long.
    const auto copies = lane->copyClipsInIntervalsAtTime (480, 960, 1920, 1.0, userEdit);

    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (spansOf (*lane), (Spans {{0, 960, 0}, {960, 960, 0}, {1920, 480, 0}, {2400, 480, 0}, {2880, 480, 0}}));
    // The cut at 2880 leaves the original uid on the part inside the range, so that uid is deleted
    // and the remainder after the range has a new one.
    EXPECT_EQ (arrangement->getClip (underneath), nullptr) << "its part inside the range is gone";
    EXPECT_NE (lane->getClipUidAtTime (2880), 0u) << "its part after the range survives as a copy";
    EXPECT_EQ (lastTransactionName(), "Track::copyClipsInIntervalsAtTime");
    expectNoOverlaps (*lane);

    const auto before = documentOf (project);
    // With an empty history, canUndo below also reveals a step recorded by a refused call that
    // changed nothing.
    undoManager.clearUndoHistory();

    EXPECT_TRUE (lane->copyClipsInIntervalsAtTime (480, 0, 1920, 1.0, userEdit).empty());
    EXPECT_TRUE (lane->copyClipsInIntervalsAtTime (-1, 960, 1920, 1.0, userEdit).empty());
    EXPECT_TRUE (lane->copyClipsInIntervalsAtTime (0, 960, -1, 1.0, userEdit).empty());
    EXPECT_EQ (documentOf (project), before);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (TrackIntervalEditingTest, InsertingPushesLaterClipsBackByTheRoomTheInsertedClipsNeed)
{
    // In the first row the clip across 1920 is split, and the inserted clips need 960 + 480 =
    // 1440. Its right part therefore moves from 1920 to 3360 and the clip at 2880 to 4320. When
    // distances are kept, the room runs from the earliest inserted start to the latest end, 5480
    // in the second row.
    struct Case
    {
        const char* name;
        bool keepRelativePositions;
        std::vector<Track::ClipSpan> inserted;
        Spans expected;
    };

    // Before each insertion at 1920: a clip [960, 2400) across the insertion time and one at 2880.
    const Case cases[] {
        {"back to back",
         false,
         {{0, 960, 0}, {5000, 480, 0}},
         {{960, 960, 0}, {1920, 960, 0}, {2880, 480, 0}, {3360, 480, 0}, {4320, 960, 0}}},
        {"at their distances",
         true,
         {{0, 960, 0}, {5000, 480, 0}},
         {{960, 960, 0}, {1920, 960, 0}, {6920, 480, 0}, {7400, 480, 0}, {8360, 960, 0}}},
        {"two with the same start",
         false,
         {{100, 480, 0}, {100, 480, 0}},
         {{960, 960, 0}, {1920, 480, 0}, {2400, 480, 0}, {2880, 480, 0}, {3840, 960, 0}}},
        // The earlier clip ends after the later one: the room reaches its end.
        {"an earlier clip ending last",
         true,
         {{0, 3000, 0}, {1000, 500, 0}},
         {{960, 960, 0}, {1920, 3000, 0}, {2920, 500, 0}, {4920, 480, 0}, {5880, 960, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto across = place (960, 1440);
        const auto later = place (2880, 960);

        // The map has no order of its own, so insertClipsAt has to order the clips by their span
        // starts. For equal starts either order passes, as spansOf leaves out the uids.
        std::unordered_map<unsigned int, Track::ClipSpan> spans;
        std::vector<unsigned int> insertedUids;

        for (const auto& span : c.inserted)
        {
            const auto uid = makeClip (*arrangement, {{0, 240, 60}})->getUid();
            spans.emplace (uid, span);
            insertedUids.push_back (uid);
        }

        lane->insertClipsAt (spans, 1920, c.keepRelativePositions, userEdit);

        EXPECT_EQ (spansOf (*lane), c.expected);
        EXPECT_EQ (lane->getClipStart (across), 960) << "the clip across the time keeps its left part";

        for (auto uid : insertedUids)
            EXPECT_TRUE (lane->hasClip (uid));

        // Clips that overlap each other before the insertion still do when their distances are
        // kept, as in the last row, so that row is exempt.
        if (!c.keepRelativePositions || c.inserted[0].start + c.inserted[0].length <= c.inserted[1].start)
            expectNoOverlaps (*lane);

        EXPECT_EQ (lastTransactionName(), "Track::insertClipsAt");

        // Also removes the right part of the split, whose uid the test never held, so that the
        // next row starts with an empty lane.
        for (auto uid : lane->getClipUids())
            arrangement->deleteClip (uid, quiet);

        (void) later;
    }
}

TEST_F (TrackIntervalEditingTest, AClipInsertedFromTheSameLaneLeavesItsOldPlace)
{
    const auto moved = place (0, 960);
    const auto later = place (1920, 960);

    // The clip is already on the lane at 0: it must be moved to 1920 rather than ignored as
    // placed, and the later clip makes room by its 960.
    lane->insertClipsAt ({{moved, {0, 960, 0}}}, 1920, false, userEdit);

    EXPECT_EQ (spansOf (*lane), (Spans {{1920, 960, 0}, {2880, 960, 0}}));
    EXPECT_EQ (lane->getClipStart (moved), 1920);
    EXPECT_EQ (lane->getClipStart (later), 2880);
}

TEST_F (TrackIntervalEditingTest, ShiftingMovesTheClipsOfTheIntervalAndEveryClipTheyWouldRunInto)
{
    place (0, 960);
    place (960, 960);
    place (2400, 960);
    place (4800, 960);

    // The first clip would run into the second, which then reaches the third; the fourth is clear.
    lane->shiftClips (0, 960, 960, 0, userEdit);
    // The second clip, pushed to [1920, 2880), overlaps the third by only 480, yet the third moves
    // by the full 960 to 3360. It ends at 4320, before the fourth, where the chain stops.
    EXPECT_EQ (spansOf (*lane), (Spans {{960, 960, 0}, {1920, 960, 0}, {3360, 960, 0}, {4800, 960, 0}}));
    expectNoOverlaps (*lane);

    // From a time inside a clip on: that clip is split and its right part moves with the rest.
    const auto detached = place (6000, 960, 120, true);
    lane->shiftClipsFrom (6480, 480, userEdit);
    EXPECT_EQ (
        spansOf (*lane),
        (Spans {{960, 960, 0}, {1920, 960, 0}, {3360, 960, 0}, {4800, 960, 0}, {6000, 480, 120}, {6960, 480, 600}}));
    // The left part keeps the uid and offset 120; the right part starts at 6480 + 480 = 6960 with
    // offset 120 + 480 = 600.
    EXPECT_EQ (lane->getClipStart (detached), 6000);
    EXPECT_EQ (lastTransactionName(), "Track::shiftClips");
}

TEST_F (TrackIntervalEditingTest, MovingAnIntervalCutsItsEdgesAndOverwritesTheDestination)
{
    const auto across = place (0, 1440);
    const auto inside = place (1440, 480);
    const auto covered = place (2880, 960);
    place (3840, 960);

    // The braces give the length first, then the source start and the destination: 1920 from 960
    // on goes to 2400, a move by 1440 onto [2400, 4320), which overlaps its own source.
    lane->moveClipsInInterval ({1920, 960, 2400, 1.0, true}, userEdit);

    // [960, 2880) moved to 2400: the head of the first clip stays behind, the clip wholly inside the
    // destination is gone and the one across its end keeps its part after it.
    EXPECT_EQ (spansOf (*lane), (Spans {{0, 960, 0}, {2400, 480, 0}, {2880, 480, 0}, {4320, 480, 0}}));
    // Only a copy of [960, 1440) travels, so this uid stays at 0. The clip at 1440 needed no cut
    // and arrives at 2880 under its own uid.
    EXPECT_EQ (lane->getClipStart (across), 0);
    EXPECT_EQ (lane->getClipStart (inside), 2880);
    EXPECT_EQ (arrangement->getClip (covered), nullptr);
    EXPECT_EQ (lastTransactionName(), "Track::moveClipsInInterval");
    expectNoOverlaps (*lane);

    const auto before = spansOf (*lane);
    lane->moveClipsInInterval ({960, 2400, 2400, 1.0, true}, userEdit);
    lane->moveClipsInInterval ({960, 2400, -1, 1.0, true}, userEdit);
    lane->moveClipsInInterval ({0, 2400, 0, 1.0, true}, userEdit);
    EXPECT_EQ (spansOf (*lane), before) << "onto itself, before 0 or of no length, nothing moves";
}

TEST_F (TrackIntervalEditingTest, AMovedClipReachingBefore0LosesItsHeadAndOneWhollyBeforeStaysOff)
{
    const auto reaching = place (0, 960, 100);
    const auto wholly = place (960, 480);

    // Both clips are still at their old places when this is called. The first would cover [-480,
    // 480): it loses 480 at its head, so it starts at 0 with length 480 and offset 100 + 480 =
    // 580. The second would end at -480, so it is taken off the lane.
    lane->placeMovedClips ({{reaching, -480, 960, 100}, {wholly, -960, 480, 0}}, {960, 0, 0, 0, false}, userEdit);

    EXPECT_EQ (spansOf (*lane), (Spans {{0, 480, 580}}));
    EXPECT_TRUE (lane->hasClip (reaching));
    EXPECT_FALSE (lane->hasClip (wholly));
    EXPECT_NE (arrangement->getClip (wholly), nullptr) << "it stays in the arrangement";
}

TEST_F (TrackIntervalEditingTest, ReplacingPutsTheNewClipWhereTheOldOneWasAndDeletesTheOld)
{
    const auto old = place (960, 1920, 240);
    const auto dropped = makeClip (*arrangement, {{0, 240, 64}})->getUid();

    lane->replaceClip (old, dropped, userEdit);

    // The new clip takes over the start and length but not the old offset of 240.
    EXPECT_EQ (spansOf (*lane), (Spans {{960, 1920, 0}}));
    EXPECT_TRUE (lane->hasClip (dropped));
    EXPECT_EQ (arrangement->getClip (old), nullptr);
    EXPECT_EQ (lastTransactionName(), "Track::replaceClip");

    // A clip of this lane dropped onto another moves there.
    const auto moved = place (4800, 480);
    const auto target = place (5760, 960);
    lane->replaceClip (target, moved, userEdit);
    EXPECT_EQ (spansOf (*lane), (Spans {{960, 1920, 0}, {5760, 960, 0}}));
    // The moved clip was 480 long at 4800 and now fills the whole 960 of its target.
    EXPECT_EQ (lane->getClipStart (moved), 5760);
    lane->detachClip (moved, quiet);

    // Nothing is deleted unless something takes its place.
    auto other = makeTrack (*arrangement, "Other");
    const auto elsewhere = makeClip (*arrangement, {{0, 240, 60}})->getUid();
    other->attachClip (elsewhere, 0, 960, quiet);

    // Three refusals: the clip to replace lies on another track, the replacement names no clip,
    // and both uids are the same.
    lane->replaceClip (elsewhere, makeClip (*arrangement, {})->getUid(), userEdit);
    lane->replaceClip (dropped, 999, userEdit);
    lane->replaceClip (dropped, dropped, userEdit);

    EXPECT_NE (arrangement->getClip (elsewhere), nullptr);
    EXPECT_TRUE (lane->hasClip (dropped));
    EXPECT_EQ (spansOf (*lane), (Spans {{960, 1920, 0}}));
}

// The edge splits follow the caller's recording choice: recorded on their own, undoing them would
// bring back a whole clip over its own right-hand copy.
TEST_F (TrackIntervalEditingTest, AnUnrecordedEditLeavesNothingToUndo)
{
    place (0, 3840);
    place (3840, 960, 0, true);
    undoManager.clearUndoHistory();

    // Leaves [0, 960) and [1920, 3840) beside the detached clip at 3840. The shift from 480 then
    // splits the first and moves all that follows by 480, which brings the detached clip to 4320
    // for the move below.
    lane->clearInterval (960, 960, {}, 1.0, quiet);
    lane->shiftClipsFrom (480, 480, quiet);
    lane->moveClipsInInterval ({960, 4320, 6000, 1.0, true}, quiet);
    lane->copyClipsInIntervalsAtTime (0, 960, 7680, 1.0, quiet);

    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (spansOf (*lane), (Spans {{0, 480, 0}, {960, 480, 0}, {2400, 1920, 0}, {6000, 960, 0}, {7680, 480, 0}}));
    expectNoOverlaps (*lane);
}

// Each interval edit called alone is one undo step; undo gives back the document before it and redo
// the document after it.
TEST_F (TrackIntervalEditingTest, EveryIntervalEditIsOneUndoStepThatRedoesToTheSameDocument)
{
    struct Edit
    {
        // Serves as the trace label and as the transaction name the edit must record.
        const char* name;
        std::function<void()> run;
    };

    // Made unrecorded before each edit, so that undo is not expected to take them away.
    std::vector<Track::ClipPlacement> copies;
    // The lambdas capture by reference, so each run sees the copies and the loose clip made just
    // before it, not the values held when the table was built.
    unsigned int loose = 0;

    const Edit edits[] = {
        {"Track::splitClipAt", [&] { lane->splitClipAt (480, userEdit); }},
        {"Track::splitAndGetClipUidsInInterval",
         [&] { lane->splitAndGetClipUidsInInterval (480, 2400, 1.0, userEdit); }},
        {"Track::clearInterval", [&] { lane->clearInterval (480, 2400, {}, 1.0, userEdit); }},
        {"Track::copyClipsInInterval", [&] { lane->copyClipsInInterval (480, 2400, 1.0, userEdit); }},
        {"Track::overwriteWithClips", [&] { lane->overwriteWithClips (copies, 480, 960, 1.0, userEdit); }},
        {"Track::copyClipsInIntervalsAtTime", [&] { lane->copyClipsInIntervalsAtTime (0, 1920, 960, 1.0, userEdit); }},
        {"Track::insertClipsAt",
         [&] {
             lane->insertClipsAt ({{loose, {0, 480, 0}}}, 480, true, userEdit);
         }},
        {"Track::shiftClips", [&] { lane->shiftClipsFrom (480, 960, userEdit); }},
        {"Track::moveClipsInInterval",
         [&] {
             lane->moveClipsInInterval ({960, 480, 1920, 1.0, true}, userEdit);
         }},
        {"Track::placeMovedClips",
         [&] {
             lane->placeMovedClips ({{lane->getClipUids().front(), 0, 480, 0}}, {480, 0, 3840, 0, true}, userEdit);
         }},
        {"Track::replaceClip", [&] { lane->replaceClip (lane->getClipUids().front(), loose, userEdit); }},
    };

    place (0, 960);
    place (960, 960, 240, true);
    place (2400, 960);
    undoManager.clearUndoHistory();

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        copies = lane->copyClipsInInterval (0, 960, 1.0, quiet);
        loose = makeClip (*arrangement, {{0, 240, 62}})->getUid();
        // A clip keeps the modifiers its first placement gives it; placing it once beforehand leaves
        // the edits only the placements themselves to change.
        lane->attachClip (loose, 9600, 240, quiet);
        lane->detachClip (loose, quiet);
        // Taken after the preparation, because undo should lead back to a document that already
        // holds the copies and the loose clip.
        const auto before = documentOf (project);

        edit.run();
        const auto after = documentOf (project);
        // Without this, an edit that did nothing would pass the undo and redo comparisons.
        EXPECT_NE (after, before);
        EXPECT_EQ (lastTransactionName(), edit.name);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (documentOf (project), before);
        EXPECT_FALSE (undoManager.canUndo()) << "the edit was exactly one undo step";

        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (documentOf (project), after);

        // Puts the lane back for the next row; clearing the history then drops the redo step that
        // is still held.
        ASSERT_TRUE (undoManager.undo());
        undoManager.clearUndoHistory();
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
