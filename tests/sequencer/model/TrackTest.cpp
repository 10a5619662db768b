/*
 * Covers a track's single-clip edits, the queries over its placements, its MIDI rendering, its
 * document form and its registration as an observer of the clips. Tests place clips with the quiet
 * context, which records nothing, and make the edits under test with userEdit, so that undo leads
 * back to the setup. Recorders write notifications into a log as strings, which lets a test check
 * both their order and their absence. Reading a document takes two steps: deserialize restores the
 * placements and returns a function that starts observing the clips and announces them.
 */
#include "tests/sequencer/ModelFixture.h"

#include "sequencer/model/ModelKeys.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <functional>

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

class TrackTest : public ModelFixture
{
protected:
    // The clips are made here but not placed; each test decides where they go. a is made before b,
    // and the boundary test counts on a having the lower uid.
    void SetUp() override
    {
        a = makeClip (*arrangement, {{0, 240, 60}});
        b = makeClip (*arrangement, {{0, 240, 64}});
        c = makeClip (*arrangement, {{0, 240, 67}});
    }

    /** uid, start, length, offset of every placed clip, in start order. */
    Placements placementsOf (const Track& track) const
    {
        // Keeps the uid, so that two clips swapping places would show up as a difference.
        Placements result;

        for (auto uid : track.getClipUids())
            result.emplace_back (uid, track.getClipStart (uid), track.getClipLength (uid),
                                 track.getClipContentOffset (uid));

        return result;
    }

    std::shared_ptr<Track> lane = makeTrack (*arrangement, "Lane");
    std::shared_ptr<Clip> a, b, c;
};

// Every placement edit is one undo step under its own name; undo gives back the placements before
// it and redo those after it.
TEST_F (TrackTest, EveryPlacementEditUndoesAndRedoesAsItsNamedTransaction)
{
    lane->attachClip (a->getUid(), 0, 960, quiet);
    lane->attachClip (b->getUid(), {960, 960, 120}, quiet);

    // Needed for the last row: only a detached clip changes its offset when its left edge is
    // trimmed.
    auto detachedClip = makeClip (*arrangement, {{0, 240, 60}}, false, true);
    lane->attachClip (detachedClip->getUid(), 1920, 960, quiet);

    struct Edit
    {
        const char* name;
        std::function<void()> run;
    };

    // The rows with lengths 0 and -5 take b off the lane, yet the step must still carry the name
    // of setClipLength, not that of detachClip.
    const Edit edits[] = {
        {"Track::attachClip", [&] { lane->attachClip (c->getUid(), 3840, 480, userEdit); }},
        {"Track::attachClip",
         [&] {
             lane->attachClip (c->getUid(), {3840, 480, 60}, userEdit);
         }},
        {"Track::detachClip", [&] { lane->detachClip (b->getUid(), userEdit); }},
        {"Track::setClipStart", [&] { lane->setClipStart (a->getUid(), 480, userEdit); }},
        {"Track::setClipLength", [&] { lane->setClipLength (a->getUid(), 240, userEdit); }},
        {"Track::setClipLength", [&] { lane->setClipLength (b->getUid(), 0, userEdit); }},
        {"Track::setClipLength", [&] { lane->setClipLength (b->getUid(), -5, userEdit); }},
        {"Track::setClipContentOffset",
         [&]
         {
             // The enclosing scope gives the step its name here. It ends with the lambda, before
             // the test asks for the last transaction.
             const ScopedTransaction scope (undoManager, "Track::setClipContentOffset");
             // The argument is a position on the timeline: moving the edge from 1920 to 2160
             // leaves length 720 and offset 240.
             lane->setClipContentOffset (detachedClip->getUid(), 2160, userEdit);
         }},
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        const auto before = placementsOf (*lane);

        edit.run();
        const auto after = placementsOf (*lane);
        // Makes sure the row changes something; otherwise the undo and redo comparisons would hold
        // trivially.
        EXPECT_NE (after, before);
        EXPECT_EQ (lastTransactionName(), edit.name);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (placementsOf (*lane), before);

        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (placementsOf (*lane), after);

        // Leaves the placements as they were, so every row starts from the same three clips.
        ASSERT_TRUE (undoManager.undo());
    }
}

TEST_F (TrackTest, PlacementChangesAreReportedOnlyWhenTheContextSaysSo)
{
    // Destruction runs in reverse order of declaration: the registration goes first, then the
    // recorder, then the log it writes to. Another order would leave a reference to something
    // already destroyed.
    Log log;
    TrackRecorder recorder (log);
    ScopedObserver<TrackRecorder, Track> registration (&recorder, lane.get());
    const auto id = std::to_string (a->getUid());

    lane->attachClip (a->getUid(), 0, 960, userEdit);
    lane->setClipStart (a->getUid(), 480, userEdit);
    lane->setClipLength (a->getUid(), 480, userEdit);
    lane->detachClip (a->getUid(), userEdit);

    // Taking the clip off deletes its master transform first, which changes the clip.
    EXPECT_EQ (log.events, (std::vector<std::string> {"attached:" + id, "moved:" + id, "resized:" + id, "changed:" + id,
                                                      "detached:" + id}));

    log.clear();
    undoManager.undo();
    undoManager.undo();
    // The first undo brings the detached clip back and the second restores its length of 960,
    // hence one event of each kind.
    EXPECT_EQ (log.events, (std::vector<std::string> {"attached:" + id, "resized:" + id}));

    log.clear();
    // Only notify is turned off; the placements still change, but the log stays empty.
    lane->attachClip (b->getUid(), 0, 960, {.notify = false});
    lane->setClipStart (b->getUid(), 10, {.notify = false});
    EXPECT_TRUE (log.events.empty());
}

TEST_F (TrackTest, AttachingAnUnknownOrAPlacedClipKeepsThePlacementsAsTheyAre)
{
    Log log;
    TrackRecorder recorder (log);
    ScopedObserver<TrackRecorder, Track> registration (&recorder, lane.get());

    // No clip has this uid, so the lane neither places nor reports anything.
    lane->attachClip (999, 0, 960, userEdit);
    EXPECT_TRUE (lane->getClipUids().empty());
    EXPECT_TRUE (log.events.empty());

    // Counted first because the clip may already have other observers; the checks below look only
    // at the difference.
    const auto observersBefore = a->getNumObservers();
    lane->attachClip (a->getUid(), 0, 960, userEdit);
    // The second call asks for another start and length, and the first placement wins. A second
    // registration would make the track hear each change twice.
    lane->attachClip (a->getUid(), 480, 240, userEdit);
    EXPECT_EQ (placementsOf (*lane), (Placements {{a->getUid(), 0, 960, 0}}));
    EXPECT_EQ (a->getNumObservers(), observersBefore + 1) << "one registration per placed clip";

    lane->detachClip (a->getUid(), userEdit);
    EXPECT_EQ (a->getNumObservers(), observersBefore);
}

TEST_F (TrackTest, ANonPositiveLengthDetachesAndUndoBringsTheWholePlacementBack)
{
    for (const auto length : {0.0, -240.0})
    {
        SCOPED_TRACE (length);
        // Start, length and offset are all non-zero, so that undo cannot pass by restoring only
        // some of them.
        lane->attachClip (a->getUid(), {480, 960, 120}, quiet);

        lane->setClipLength (a->getUid(), length, userEdit);
        EXPECT_FALSE (lane->hasClip (a->getUid()));

        undoManager.undo();
        EXPECT_EQ (placementsOf (*lane), (Placements {{a->getUid(), 480, 960, 120}}));

        // attachClip leaves a clip that is already placed as it is, so the clip must come off
        // before the next length is tried.
        lane->detachClip (a->getUid(), quiet);
    }
}

TEST_F (TrackTest, SingleClipEditsNeitherClampNorPreventOverlaps)
{
    lane->attachClip (a->getUid(), 0, 960, quiet);
    lane->attachClip (b->getUid(), 960, 960, quiet);
    lane->attachClip (c->getUid(), 1920, 960, quiet);

    // Moves a past b, to [2400, 3360), and c before the start of the timeline. Neither edit
    // touches b.
    lane->setClipStart (a->getUid(), 2400, userEdit);
    lane->setClipStart (c->getUid(), -480, userEdit);

    EXPECT_EQ (lane->getClipUids(), (std::vector<unsigned int> {c->getUid(), b->getUid(), a->getUid()}));
    EXPECT_EQ (lane->getClipStart (b->getUid()), 960.0);
    EXPECT_EQ (lane->getClipStart (c->getUid()), -480.0);
    // The end of a, 2400 + 960; the content end follows the latest clip end, not the last uid.
    EXPECT_EQ (lane->getContentEnd(), 3360.0);

    // Where clips overlap, the lowest uid is "the clip at that time", every run.
    EXPECT_EQ (lane->getClipUidAtTime (2450), a->getUid());
    // Puts b exactly on top of a, so that at 2450 only the uid can decide between them.
    lane->setClipStart (b->getUid(), 2400, quiet);
    EXPECT_EQ (lane->getClipUidAtTime (2450), std::min (a->getUid(), b->getUid()));
    EXPECT_EQ (lane->getClipUidAtTime (-1000), 0u);
}

TEST_F (TrackTest, TheClipAtATimeIsTheLaterOneOnTheBoundaryOfTwoAndNoneAtTheEnd)
{
    // Adjacent clips a [0, 960) and b [960, 1920); a has the lower uid and is looked at first, so an
    // end taken as inside would give a on the boundary.
    lane->attachClip (a->getUid(), 0, 960, quiet);
    lane->attachClip (b->getUid(), 960, 960, quiet);

    // Clips count as half-open: 959.999 still belongs to a, 960 already to b, and 1920 to neither.
    const struct
    {
        double time;
        unsigned int expected;
    } cases[] = {
        {0.0, a->getUid()},      {959.999, a->getUid()}, {960.0, b->getUid()},
        {1919.999, b->getUid()}, {1920.0, 0u},           {-0.001, 0u},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.time);
        EXPECT_EQ (lane->getClipUidAtTime (row.time), row.expected);
    }
}

TEST_F (TrackTest, ContentEndIsNeverNegative)
{
    EXPECT_EQ (lane->getContentEnd(), 0.0);
    // The clip covers [-960, -480), so its own end would be negative; the result stays at 0.
    lane->attachClip (a->getUid(), -960, 480, quiet);
    EXPECT_EQ (lane->getContentEnd(), 0.0);
}

TEST_F (TrackTest, IntervalQueryTakesClipsThatOverlapMoreThanAnEdge)
{
    lane->attachClip (a->getUid(), 0, 960, quiet);
    lane->attachClip (b->getUid(), 960, 960, quiet);
    // c starts 20 before b ends, an overlap that a coarse grid can make disappear.
    lane->attachClip (c->getUid(), 1900, 1000, quiet);

    struct Case
    {
        double start, length, grid;
        std::vector<unsigned int> expected;
    };

    // The first query leaves a out because it ends exactly at 960. The second ends at 1910 and
    // overlaps c by 10, which is enough without a grid. The fifth starts at 2900, where c ends,
    // and finds nothing.
    const Case cases[] = {
        {960, 960, 0, {b->getUid(), c->getUid()}},
        {960, 950, 0, {b->getUid(), c->getUid()}},
        {960, 950, 960, {b->getUid()}}, // the query end and c's start both snap to 1920: only an edge
        {0, 3000, 0, {a->getUid(), b->getUid(), c->getUid()}},
        {2900, 100, 0, {}},
        {100, 100, 0, {a->getUid()}},
    };

    for (const auto& q : cases)
    {
        SCOPED_TRACE (testing::Message() << q.start << " + " << q.length << " grid " << q.grid);
        EXPECT_EQ (lane->getClipUidsInInterval (q.start, q.length, q.grid), q.expected);
    }
}

// The clips over a span and a clip's neighbours are found through an index of the placements by
// start, which every placement edit, its undo and the document reading keep in step.
TEST_F (TrackTest, SpanQueriesAndNeighboursFollowEveryPlacementEditAndItsUndo)
{
    lane->attachClip (a->getUid(), 0, 960, quiet);
    lane->attachClip (b->getUid(), 960, 960, quiet);
    lane->attachClip (c->getUid(), 1900, 1000, quiet);
    const auto A = a->getUid(), B = b->getUid(), C = c->getUid();

    struct Case
    {
        double start, end;
        std::vector<unsigned int> expected;
    };

    const auto expectSpans = [this] (const Track& track, const std::vector<Case>& cases)
    {
        for (const auto& q : cases)
        {
            SCOPED_TRACE (testing::Message() << "[" << q.start << ", " << q.end << ")");
            EXPECT_EQ (track.getClipUidsOverlapping (q.start, q.end), q.expected);
        }
    };

    // Spans are half-open and the results come in start order. An empty span finds nothing even
    // inside c, and neither does a reversed one, while [959.5, 960.5) crosses the boundary and
    // finds both neighbours.
    const std::vector<Case> placed {
        {960, 1920, {B, C}},    {0, 960, {A}},    {1920, 1920, {}},       {2900, 3000, {}},
        {-100, 1e6, {A, B, C}}, {1919, 1901, {}}, {959.5, 960.5, {A, B}},
    };
    expectSpans (*lane, placed);
    EXPECT_EQ (lane->getClipUidBefore (B), A);
    EXPECT_EQ (lane->getClipUidAfter (B), C);
    EXPECT_EQ (lane->getClipUidBefore (A), 0u);
    EXPECT_EQ (lane->getClipUidAfter (C), 0u);

    // A long clip reaches spans far after its start; a moved one is found at its new place only.
    {
        // Joins both edits into one step, so that the single undo below reverts them together.
        const ScopedTransaction scope (undoManager, "Edit");
        lane->setClipLength (A, 4000, userEdit);
        lane->setClipStart (C, -500, userEdit);
    }

    // A now covers [0, 4000) and C covers [-500, 500). C comes first in [-100, 100) because it
    // starts earlier, and it is no longer found at its old place in [2000, 2100).
    expectSpans (*lane, {{3000, 3100, {A}}, {-100, 100, {C, A}}, {2000, 2100, {A}}, {960, 1920, {A, B}}});
    EXPECT_EQ (lane->getClipUids(), (std::vector<unsigned int> {C, A, B}));
    EXPECT_EQ (lane->getClipUidBefore (A), C);
    EXPECT_EQ (lane->getClipUidAfter (B), 0u);

    ASSERT_TRUE (undoManager.undo());
    expectSpans (*lane, placed);
    lane->detachClip (B, userEdit);
    // With B gone, [960, 1920) is reached only by C, which starts at 1900, and C becomes the next
    // neighbour of A.
    expectSpans (*lane, {{960, 1920, {C}}, {0, 1e6, {A, C}}});
    EXPECT_EQ (lane->getClipUidAfter (A), C);
    // B has to be back before the lane is serialized, since the track read below is checked
    // against all three clips.
    ASSERT_TRUE (undoManager.undo());

    Track read (0, *arrangement, &undoManager, {}, quiet);
    // The second pair of parentheses runs the link step that deserialize returns.
    read.deserialize (lane->serialize())();
    expectSpans (read, placed);
}

// Trimming the left edge keeps the clip's end; a detached clip keeps its notes where they
// sounded by moving its content offset along, any other keeps offset 0.
TEST_F (TrackTest, LeftEdgeTrimKeepsTheEndAndOnlyMovesADetachedClipsContent)
{
    auto detachedClip = makeClip (*arrangement, {{0, 240, 60}}, false, true);
    lane->attachClip (detachedClip->getUid(), 0, 960, quiet);
    lane->attachClip (a->getUid(), 1920, 960, quiet);

    // Despite the name, the value is the new left edge on the timeline. From [0, 960) with offset
    // 0, an edge at 240 leaves length 720 and offset 240, so the end stays at 960.
    lane->setClipContentOffset (detachedClip->getUid(), 240, userEdit);
    EXPECT_EQ (lane->getClipMeta (detachedClip->getUid())->timeInterval.start, 240.0);
    EXPECT_EQ (lane->getClipLength (detachedClip->getUid()), 720.0);
    EXPECT_EQ (lane->getClipContentOffset (detachedClip->getUid()), 240.0);

    lane->setClipContentOffset (a->getUid(), 2160, userEdit);
    EXPECT_EQ (placementsOf (*lane).back(), std::make_tuple (a->getUid(), 2160.0, 720.0, 0.0));

    // The clip ends at 2880, so an edge there or later would leave no length. The call is ignored
    // rather than detaching the clip, unlike a length of 0.
    for (const auto atOrAfterEnd : {2880.0, 3000.0})
    {
        lane->setClipContentOffset (a->getUid(), atOrAfterEnd, userEdit);
        EXPECT_EQ (placementsOf (*lane).back(), std::make_tuple (a->getUid(), 2160.0, 720.0, 0.0));
    }
}

// An unrecorded trim (a system edit) must not leave an undo step that would put the old offset
// back under the new edge.
TEST_F (TrackTest, AnUnrecordedTrimRecordsNothing)
{
    auto detachedClip = makeClip (*arrangement, {{0, 240, 60}}, false, true);
    lane->attachClip (detachedClip->getUid(), 0, 960, quiet);
    // Starts from an empty history, so that canUndo below answers for the trim alone.
    undoManager.clearUndoHistory();

    lane->setClipContentOffset (detachedClip->getUid(), 240, quiet);

    EXPECT_FALSE (undoManager.canUndo());
    // The trim itself must still have happened; it is only left out of the history.
    EXPECT_EQ (lane->getClipContentOffset (detachedClip->getUid()), 240.0);
}

// Pulling a detached clip's left edge before its content start delays the notes instead of
// storing a negative offset; undo gives back notes and offset together.
TEST_F (TrackTest, ANegativeOffsetDelaysADetachedClipsNotesAndUndoMovesThemBack)
{
    auto detachedClip = makeClip (*arrangement, {{0, 240, 60}, {480, 240, 62}}, false, true);
    auto& sequence = *detachedClip->getNoteSequence();
    lane->attachClip (detachedClip->getUid(), 960, 960, quiet);

    Log log;
    TrackRecorder trackRecorder (log);
    ClipRecorder clipRecorder (log);
    ScopedObserver<TrackRecorder, Track> onTrack (&trackRecorder, lane.get());
    ScopedObserver<ClipRecorder, Clip> onClip (&clipRecorder, detachedClip.get());

    // Reads the starts from the sequence each time it is called, so one lambda serves before and
    // after undo and redo.
    const auto startsOf = [&]
    {
        std::vector<double> starts;
        for (const auto& note : sequence.getSortedNotes())
            starts.push_back (note->start);
        return starts;
    };

    {
        // The trim changes both the placement and the notes; one transaction lets a single undo
        // take back both.
        const ScopedTransaction scope (undoManager, "Trim");
        lane->setClipContentOffset (detachedClip->getUid(), 720, userEdit);
    }

    // Pulling the edge from 960 to 720 would need offset -240. The offset stays 0 and the notes
    // move 240 later instead, from 0 and 480 to 240 and 720; the length grows to 1200, so the end
    // stays at 1920.
    EXPECT_EQ (placementsOf (*lane).front(), std::make_tuple (detachedClip->getUid(), 720.0, 1200.0, 0.0));
    EXPECT_EQ (startsOf(), (std::vector<double> {240, 720}));
    // Asks for at least one report of each kind, without fixing how often they are sent.
    EXPECT_GE (log.count ("offset:" + std::to_string (detachedClip->getUid())), 1);
    EXPECT_GE (log.count ("content"), 1);

    undoManager.undo();
    EXPECT_EQ (placementsOf (*lane).front(), std::make_tuple (detachedClip->getUid(), 960.0, 960.0, 0.0));
    EXPECT_EQ (startsOf(), (std::vector<double> {0, 480}));

    undoManager.redo();
    EXPECT_EQ (startsOf(), (std::vector<double> {240, 720}));
}

TEST_F (TrackTest, RendersTheUnmutedClipsOfALaneWindow)
{
    auto first = makeClip (*arrangement, {{0, 480, 60}});
    auto muted = makeClip (*arrangement, {{0, 480, 62}});
    auto second = makeClip (*arrangement, {{0, 960, 64}, {600, 100, 65}});
    muted->getProperties().set (ModelKeys::clipMute, true, quiet);

    lane->attachClip (first->getUid(), 0, 960, quiet);
    lane->attachClip (muted->getUid(), 960, 960, quiet);
    lane->attachClip (second->getUid(), 1920, 960, quiet);

    struct Case
    {
        double start, length;
        std::vector<MidiEvent> expected;
    };

    // Length -1 renders to the end of the lane. Event times count from the window start: the note
    // at 1920 + 600 = 2520 appears at 120 in the window from 2400. A note still sounding at the
    // window end is cut there, so the 480-long note ends at 240 in the second row.
    const Case cases[] = {
        {0,
         -1,
         {{0, 60, true}, {480, 60, false}, {1920, 64, true}, {2520, 65, true}, {2620, 65, false}, {2880, 64, false}}},
        {0, 240, {{0, 60, true}, {240, 60, false}}},
        {2400, 240, {{120, 65, true}, {220, 65, false}}}, // notes that began before the window are left out
        {2880, -1, {}},
    };

    for (const auto& q : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << q.start << " for " << q.length);
        juce::MidiMessageSequence midi;
        lane->addToMidiSequence (midi, -1.0f, q.start, q.length);
        EXPECT_EQ (eventsOf (midi), q.expected);
    }
}

TEST_F (TrackTest, RenderedEventsAreInTimeOrderAfterThoseAlreadyThere)
{
    // Attached in reverse: the clips are rendered in the order of their starts, not of their uids.
    auto late = makeClip (*arrangement, {{0, 480, 64}, {0, 240, 65}});
    auto early = makeClip (*arrangement, {{0, 960, 60}, {480, 480, 62}});
    lane->attachClip (late->getUid(), 960, 960, quiet);
    lane->attachClip (early->getUid(), 0, 960, quiet);

    // Lists the events as stored, without sorting, since the order itself is under test. A
    // note-off is written as a negative note number: {960, -60} ends note 60 at 960.
    const auto rawOrder = [] (const juce::MidiMessageSequence& midi)
    {
        std::vector<std::pair<double, int>> events;
        for (const auto* holder : midi)
            if (holder->message.isNoteOnOrOff())
                events.emplace_back (holder->message.getTimeStamp(),
                                     holder->message.getNoteNumber() * (holder->message.isNoteOn() ? 1 : -1));
        return events;
    };

    for (const bool prefilled : {false, true})
    {
        SCOPED_TRACE (prefilled ? "into a sequence with events" : "into an empty sequence");
        juce::MidiMessageSequence midi;
        if (prefilled)
        {
            // These share the times 960 and 0 with rendered events, so the test shows which side
            // comes first at equal times.
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.5f).withTimeStamp (960));
            midi.addEvent (juce::MidiMessage::noteOn (1, 41, 0.5f).withTimeStamp (0));
        }

        lane->addToMidiSequence (midi, -1.0f, 0, -1);

        // A stable order by time: at one time, events already there first, then each clip's in its own order.
        auto expected = std::vector<std::pair<double, int>> {{0, 60},   {480, 62}, {960, -60},  {960, -62},
                                                             {960, 64}, {960, 65}, {1200, -65}, {1440, -64}};
        if (prefilled)
        {
            // Note 41 goes ahead of everything at 0. With it in place, index 3 is the first event
            // at 960, so note 40 precedes even the note-offs there.
            expected.insert (expected.begin(), {0, 41});
            expected.insert (expected.begin() + 3, {960, 40});
        }

        EXPECT_EQ (rawOrder (midi), expected);
    }
}

//==============================================================================
TEST_F (TrackTest, DocumentRoundTripsPropertiesAndPlacements)
{
    lane->attachClip (a->getUid(), {0, 960, 0}, quiet);
    lane->attachClip (b->getUid(), {1920, 480, 240}, quiet);
    lane->getProperties().set ("colour", 3, quiet);

    Track copy (0, *arrangement, &undoManager, {}, quiet);
    Log log;
    TrackRecorder recorder (log);
    ScopedObserver<TrackRecorder, Track> registration (&recorder, &copy);

    // The link step is kept back to check the state in between: the placements are complete, but
    // nothing has been reported yet.
    auto link = copy.deserialize (lane->serialize());
    EXPECT_EQ (placementsOf (copy), placementsOf (*lane));
    EXPECT_TRUE (log.events.empty()) << "clips are observed and announced by the link step";

    link();
    // The copy takes over the uid from the document, as it does the name and the properties.
    EXPECT_EQ (copy.getUid(), lane->getUid());
    EXPECT_EQ (copy.getName(), "Lane");
    EXPECT_EQ (copy.getProperties().get<int> ("colour", 0), 3);
    EXPECT_EQ (log.count ("attached:" + std::to_string (a->getUid())), 1);
    EXPECT_EQ (log.count ("attached:" + std::to_string (b->getUid())), 1);

    log.clear();
    // Changes a clip rather than the track; the report reaches this log only if the link step
    // registered the copy with the clip.
    b->getNoteSequence()->createNote ({72, 100, 0, 240}, userEdit);
    EXPECT_EQ (log.count ("changed:" + std::to_string (b->getUid())), 1);
}

TEST_F (TrackTest, DocumentEntriesThatNameNoUsableClipAreSkipped)
{
    // Builds one placement entry of length 480 and offset 0. Passing nullopt leaves the uid key
    // out altogether, which differs from storing 0.
    const auto entry = [] (std::optional<unsigned int> uid, double start)
    {
        SerializedData data;
        if (uid.has_value())
            data.set (ModelKeys::uid, *uid);
        data.set (ModelKeys::clipMetaData, Track::ClipMeta (start, 480, 0).serialize());
        return data;
    };

    SerializedData document;
    document.set (ModelKeys::uid, 5u);
    document.set (ModelKeys::attachedClips,
                  std::vector<SerializedData> {entry (a->getUid(), 0),
                                               entry (std::nullopt, 100), // damaged: skipped, the rest still reads
                                               entry (a->getUid(), 960),  // a second placement: the first wins
                                               entry (0u, 200), entry (777u, 300), // no such clip
                                               entry (b->getUid(), 1920)});

    Track track (0, *arrangement, &undoManager, {}, quiet);
    Log log;
    TrackRecorder recorder (log);
    ScopedObserver<TrackRecorder, Track> registration (&recorder, &track);
    track.deserialize (document)();

    // The entry at 960 for the first clip must not replace the one at 0, and the last entry must
    // be read although four unusable ones stand before it.
    EXPECT_EQ (placementsOf (track), (Placements {{a->getUid(), 0, 480, 0}, {b->getUid(), 1920, 480, 0}}));
    EXPECT_EQ (log.count ("attached:" + std::to_string (b->getUid())), 1) << "clips after a damaged entry are linked";

    const auto observers = b->getNumObservers();
    // An empty document clears the placements, and the track must also leave the observer lists,
    // or it would go on hearing clips it no longer places.
    track.deserialize (SerializedData {})();
    EXPECT_TRUE (track.getClipUids().empty());
    EXPECT_EQ (b->getNumObservers(), observers - 1) << "reading again leaves the clips read before";
}

// A clip can outlive the track that placed it (undo history, clipboard, views): the track must
// not stay on its observer list.
TEST_F (TrackTest, ADestroyedTrackLeavesEveryClipItObserved)
{
    const auto before = a->getNumObservers();

    // Held only through this pointer, so that the reset below ends the track while the fixture
    // keeps a and b alive.
    auto track = std::make_shared<Track> (50, *arrangement, &undoManager, TrackOptions {}, quiet);
    track->addClip (quiet, a->getUid(), 0, 960, 0);
    track->addClip (quiet, b->getUid(), 960, 960, 0);
    EXPECT_EQ (a->getNumObservers(), before + 1);

    // No clip was detached beforehand, so destruction itself has to remove the registrations.
    track.reset();
    EXPECT_EQ (a->getNumObservers(), before);

    // Would call the destroyed track if it were still registered.
    a->getNoteSequence()->createNote ({72, 100, 0, 240}, userEdit);
    a->getProperties().set (ModelKeys::clipMute, true, userEdit);
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
