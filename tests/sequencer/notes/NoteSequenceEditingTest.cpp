/*
 * Edits small note sequences and checks the resulting notes, the name of the recorded transaction,
 * the notifications and what undo and redo restore. The fixture class provides a plain sequence of
 * three notes with an empty undo history and a recorder observing it; tests that need chord,
 * detached or overlapping material build further sequences. The usual path is to take a snapshot
 * with stateOf, edit, compare, then step through the undo manager and compare again. Edits that
 * change nothing must leave no undo step, which several tests check through canUndo.
 */
#include "tests/sequencer/notes/NoteSequenceFixture.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/core/ChordsData.h"

#include <functional>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{

// Holds the sequence shared by the tests: a, b and c lie end to end at 0 to 960, 960 to 1440 and
// 1440 to 1920, and get the uids 1, 2 and 3 in that order.
class NoteSequenceEditingTest : public NoteSequenceFixture
{
protected:
    void SetUp() override
    {
        plain = makeSequence();
        a = addNote (*plain, 60, 0, 960, 100);
        b = addNote (*plain, 64, 960, 480, 90);
        c = addNote (*plain, 67, 1440, 480, 80);
        // Adding the notes is itself undoable. Without this, canUndo would be true before a test
        // had done anything, and one undo too many would remove c.
        undoManager.clearUndoHistory();
        // Registered after the notes are added, so the recorder does not see their creation.
        registration = std::make_unique<ScopedObserver<SequenceRecorder, NoteSequence>> (&recorder, plain.get());
    }

    // Picks the shown notes by the uid of the stored note behind them. The result follows the
    // order of getTransformedNotes, not that of the uids, and a uid with no shown note adds
    // nothing.
    std::vector<TransformedNote> shownNotesOf (std::initializer_list<std::uint32_t> uids) const
    {
        std::vector<TransformedNote> shown;

        for (const auto& note : plain->getTransformedNotes())
            if (std::find (uids.begin(), uids.end(), note.sourceUid) != uids.end())
                shown.push_back (note);

        return shown;
    }

    std::unique_ptr<NoteSequence> plain;
    std::shared_ptr<Note> a, b, c;
    SequenceRecorder recorder;
    // Declared last so that it is destroyed first, while the recorder and the sequence it was
    // given pointers to still exist.
    std::unique_ptr<ScopedObserver<SequenceRecorder, NoteSequence>> registration;
};

// Every edit is one undo step under its own name; undo and redo give back the exact states, and
// notify the way the edit itself did.
TEST_F (NoteSequenceEditingTest, EveryEditUndoesAndRedoesAsItsNamedTransaction)
{
    auto other = makeSequence();
    addNote (*other, 72, 0, 480, 70);
    addNote (*other, 74, 480, 480, 71);

    struct Edit
    {
        const char* name;
        std::function<void()> run;
    };

    // The names are those of the recorded transaction, not always of the method called:
    // deleteNotes and clearRange record deleteSelection, and splitNote records setLength.
    const Edit edits[] = {
        {"NoteSequence::createNote", [&] { addNote (*plain, 48, 0, 240); }},
        {"NoteSequence::copySelection",
         [&] {
             plain->copySelection ({a, c}, userEdit);
         }},
        {"NoteSequence::deleteSelection", [&] { plain->deleteSelection ({b}, userEdit); }},
        {"NoteSequence::deleteSelection", [&] { plain->deleteNotes (shownNotesOf ({a->getId()}), userEdit); }},
        {"NoteSequence::changeDelta",
         [&] {
             plain->changeDelta (shownNotesOf ({a->getId(), b->getId()}), 2, -5, 120.5, -0.25, userEdit);
         }},
        {"NoteSequence::changeDelta", [&] { plain->changeDelta (NoteSequence::NoteList {c}, -3, 10, 0, 0, userEdit); }},
        {"NoteSequence::setVelocity",
         [&] {
             plain->setVelocity ({a, b}, 42, userEdit);
         }},
        {"NoteSequence::setLength", [&] { plain->splitNote (a->getId(), 240, userEdit); }},
        {"NoteSequence::deleteSelection", [&] { plain->clearRange (200, 100, 60, userEdit); }},
        {"NoteSequence::setChord",
         [&] {
             plain->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);
         }},
        {"NoteSequence::copyNotesFrom",
         [&] { plain->copyNotesFrom (*other, 0, 240, std::nullopt, std::nullopt, userEdit); }},
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        const auto before = stateOf (*plain);

        recorder.events.clear();
        edit.run();
        const auto after = stateOf (*plain);
        // Only whether a change was notified is kept, not how often, so undo and redo may send a
        // different number of events than the edit.
        const auto notifiedByEdit = recorder.count ("changed") > 0;

        // An edit without effect would let the undo and redo comparisons below pass while proving
        // nothing.
        EXPECT_NE (before, after);
        EXPECT_EQ (lastTransactionName(), edit.name);

        recorder.events.clear();
        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (stateOf (*plain), before);

        // Undoing a chord replacement is the one undo that stays silent.
        if (std::string (edit.name) != "NoteSequence::setChord")
        {
            EXPECT_EQ (recorder.count ("changed") > 0, notifiedByEdit);
        }

        recorder.events.clear();
        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (stateOf (*plain), after);
        EXPECT_EQ (recorder.count ("changed") > 0, notifiedByEdit);

        // Brings the starting notes back for the next edit. Without it b would still be deleted
        // when a later entry changes its delta.
        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (stateOf (*plain), before);
    }
}

// A mixed history replayed back and forth twice must pass through exactly the same states: notes
// leave and re-enter the sequence, are replaced and restored, and every action must find the notes
// the sequence holds at that moment.
TEST_F (NoteSequenceEditingTest, MixedHistoryReplaysExactlyBothWays)
{
    // Entry 0 is the state before any step and entry i the state after step i, so four steps give
    // five states.
    std::vector<std::vector<NoteState>> states {stateOf (*plain)};

    const std::function<void()> steps[] = {
        [&] { plain->setVelocity ({a}, 50, userEdit); },
        [&] {
            plain->changeDelta (NoteSequence::NoteList {a, b}, 1, 30, 10, 0, userEdit);
        },
        [&] {
            // Replaces all notes, so a and b leave the sequence here; the next step therefore asks
            // for the current notes instead of using the fixture's pointers.
            plain->setChord (std::vector<std::uint8_t> {50, 53}, userEdit);
        },
        [&] { plain->setVelocity (plain->getSortedNotes(), 77, userEdit); },
    };

    for (const auto& step : steps)
    {
        step();
        states.push_back (stateOf (*plain));
    }

    // The second round starts from the fully redone history and catches damage that the first
    // replay left in the recorded actions.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);

        // Starts at size minus 2 because the last state is the current one. The index is signed so
        // that the loop can end below zero.
        for (auto i = (int) states.size() - 2; i >= 0; --i)
        {
            ASSERT_TRUE (undoManager.undo());
            EXPECT_EQ (stateOf (*plain), states[(size_t) i]) << "after undo to step " << i;
        }

        for (size_t i = 1; i < states.size(); ++i)
        {
            ASSERT_TRUE (undoManager.redo());
            EXPECT_EQ (stateOf (*plain), states[i]) << "after redo to step " << i;
        }
    }
}

TEST_F (NoteSequenceEditingTest, RedoOfSetVelocityAndSplitReachesTheNotesTheSequenceHolds)
{
    plain->setVelocity ({a}, 20, userEdit);
    undoManager.undo();
    undoManager.redo();
    // Looked up by uid and not read through a, since what counts is the note the sequence holds
    // after the replay.
    EXPECT_EQ (plain->getNote (a->getId())->velocity, 20);

    plain->splitNote (a->getId(), 480, userEdit);
    undoManager.undo();
    undoManager.redo();
    EXPECT_EQ (plain->getNote (a->getId())->length, 480.0);
    // Three notes plus the right-hand part of the split, which redo has to put back as well.
    ASSERT_EQ (plain->getNotes().size(), 4u);
}

TEST_F (NoteSequenceEditingTest, VelocityDeltasStayWithinOneTo127AndUndoExactly)
{
    struct Case
    {
        int delta;
        int expected;
    };

    // Starting from velocity 100: -120 would give -20 and stops at 1, 40 would give 140 and stops
    // at 127, while -99 and 27 land exactly on the limits.
    constexpr Case cases[] = {{-120, 1}, {40, 127}, {-99, 1}, {27, 127}, {5, 105}};

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.delta);
        plain->changeDelta (NoteSequence::NoteList {a}, 0, (std::int8_t) testCase.delta, 0, 0, userEdit);
        EXPECT_EQ (plain->getNote (a->getId())->velocity, testCase.expected);

        undoManager.undo();
        // Undo has to restore the old value, not subtract the delta: taking -120 away from the
        // limited 1 would give 121.
        EXPECT_EQ (plain->getNote (a->getId())->velocity, 100);

        undoManager.redo();
        EXPECT_EQ (plain->getNote (a->getId())->velocity, testCase.expected);
        undoManager.undo();
    }
}

TEST_F (NoteSequenceEditingTest, SetVelocityIsLimitedToOneTo127)
{
    // A MIDI note-on with velocity 0 counts as a note-off, so 1 is the lowest velocity that still
    // sounds.
    plain->setVelocity ({a}, 0, userEdit);
    EXPECT_EQ (plain->getNote (a->getId())->velocity, 1);

    plain->setVelocity ({a}, 200, userEdit);
    EXPECT_EQ (plain->getNote (a->getId())->velocity, 127);
}

// The key delta is limited for the whole selection, so the notes keep their intervals, no key
// leaves the MIDI range, and undo gives the exact keys back.
TEST_F (NoteSequenceEditingTest, KeyDeltasNeverLeaveTheMidiRange)
{
    auto high = addNote (*plain, 125, 0, 100);
    auto low = addNote (*plain, 2, 0, 100);

    struct Case
    {
        // Points at the test's own shared pointers. The keys are read through them after the edit
        // and after undo, so both must act on the same Note objects.
        std::shared_ptr<Note>* first;
        std::shared_ptr<Note>* second;
        int delta;
        int expectedFirst;
        int expectedSecond;
    };

    // In the third case 64 has room for 63 steps, so 60 also moves by 63, to 123. The last two
    // cases list one note twice with the extreme deltas of a signed byte: 125 may rise by 2 only
    // once, and undo must still return to 125.
    const Case cases[] = {
        {&a, &high, 10, 62, 127}, // limited to +2
        {&a, &low, -10, 58, 0},   // limited to -2
        {&a, &b, 100, 123, 127},  // 64 reaches 127 first
        {&high, &high, 127, 127, 127}, {&low, &low, -128, 0, 0},
    };

    for (const auto& testCase : cases)
    {
        const auto firstKey = (int) (*testCase.first)->key;
        const auto secondKey = (int) (*testCase.second)->key;
        SCOPED_TRACE (testCase.delta);

        plain->changeDelta (NoteSequence::NoteList {*testCase.first, *testCase.second}, (std::int8_t) testCase.delta, 0,
                            0, 0, userEdit);
        EXPECT_EQ ((int) (*testCase.first)->key, testCase.expectedFirst);
        EXPECT_EQ ((int) (*testCase.second)->key, testCase.expectedSecond);

        undoManager.undo();
        EXPECT_EQ ((int) (*testCase.first)->key, firstKey);
        EXPECT_EQ ((int) (*testCase.second)->key, secondKey);
    }
}

TEST_F (NoteSequenceEditingTest, CreateNoteOfChordLengthOnAPlainSequenceCreatesNothing)
{
    // A length of -1 stands for the chord's length, which a plain sequence does not have, so the
    // result is null and no empty undo step is left.
    EXPECT_EQ (addNote (*plain, 60, 0, -1), nullptr);
    EXPECT_EQ (plain->getNotes().size(), 3u);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (NoteSequenceEditingTest, ChordSequencesForceChordLengthAndIgnoreTimeDeltas)
{
    auto chord = makeSequence (true);
    auto note = addNote (*chord, 60, 480, 480);

    ASSERT_NE (note, nullptr);
    // The requested 480 is replaced by -1.
    EXPECT_EQ (note->length, -1.0);

    // Besides the start delta of 960, a length delta of 120 is passed. It must be dropped too, or
    // the marker -1 would turn into 119.
    chord->changeDelta (chord->getTransformedNotes(), 0, 0, 960, 120, userEdit);
    EXPECT_EQ (note->start, 480.0) << "the start delta is dropped, the note keeps its own start";
    EXPECT_EQ (note->length, -1.0);
}

TEST_F (NoteSequenceEditingTest, UidsComeFromOneGrowingCounter)
{
    EXPECT_EQ (a->getId(), 1u);
    EXPECT_EQ (c->getId(), 3u);

    plain->deleteSelection ({c}, userEdit);
    undoManager.undo();
    auto next = addNote (*plain, 50, 0, 10);
    // Undo brings c back with its uid 3, so the next note must get 4. Handing out 3 again would
    // give two notes the same uid.
    EXPECT_EQ (next->getId(), 4u);
}

TEST_F (NoteSequenceEditingTest, SplitNoteOnlyStrictlyInsideANote)
{
    // Returns the uid of the new right-hand part, or 0 when nothing was split; uids start at 1, so
    // 0 is free for this.
    const auto right = plain->splitNote (a->getId(), 480, userEdit);

    ASSERT_NE (right, 0u);
    const auto state = stateOf (*plain);
    EXPECT_EQ (state.front(), NoteState (a->getId(), 0.0, 480.0, 60, 100));
    // The right-hand part starts before b but comes last in the state, where it stands by its
    // newer uid and not by its start.
    EXPECT_EQ (state.back(), NoteState (right, 480.0, 480.0, 60, 100));
    undoManager.undo();
    EXPECT_EQ (plain->getNotes().size(), 3u);

    // A split at 0 or 960 would leave an empty part, and 1200 and -5 lie outside the note. The
    // last value is the next double below 960: strictly inside, but so close that it must count as
    // the end.
    for (double position : {0.0, 960.0, 1200.0, -5.0, 960.0 - 1e-13})
    {
        SCOPED_TRACE (position);
        undoManager.clearUndoHistory();
        EXPECT_EQ (plain->splitNote (a->getId(), position, userEdit), 0u);
        EXPECT_FALSE (undoManager.canUndo());
    }

    EXPECT_EQ (plain->splitNote (999, 100, userEdit), 0u);

    auto chord = makeSequence (true);
    auto chordNote = addNote (*chord, 60, 0, -1);
    // With the length marker -1 the note has no end of its own, so no position lies inside it.
    EXPECT_EQ (chord->splitNote (chordNote->getId(), 100, userEdit), 0u);
}

// Clearing a range inside one long note keeps both ends of it and deletes only what lies inside;
// a second note reaching out of the range keeps its tail too.
TEST_F (NoteSequenceEditingTest, ClearRangeKeepsWhatLiesOutsideTheRange)
{
    auto sequence = makeSequence();
    addNote (*sequence, 60, 0, 1920);
    addNote (*sequence, 60, 600, 100);
    addNote (*sequence, 62, 500, 200);
    addNote (*sequence, 60, 900, 200);
    const auto before = stateOf (*sequence);

    sequence->clearRange (480, 480, 60, userEdit);

    std::vector<std::pair<double, double>> onKey60;

    for (const auto& note : sequence->getSortedNotes())
        if (note->key == 60)
            onKey60.emplace_back (note->start, note->length);

    std::sort (onKey60.begin(), onKey60.end());
    // The range is 480 to 960 on key 60. The note from 0 to 1920 leaves 0 to 480 and 960 to 1920,
    // the one from 600 to 700 disappears, and the one from 900 to 1100 keeps 960 to 1100, a length
    // of 140. Two pieces start at 960, so the sort orders them by length.
    const std::vector<std::pair<double, double>> expected {{0, 480}, {960, 140}, {960, 960}};
    EXPECT_EQ (onKey60, expected);
    EXPECT_EQ (std::count_if (sequence->getNotes().begin(), sequence->getNotes().end(),
                              [] (const auto& entry) { return entry.second->key == 62; }),
               1);

    EXPECT_EQ (lastTransactionName(), "NoteSequence::deleteSelection");
    // A single undo must reverse the cuts, the split and the deletion together.
    undoManager.undo();
    EXPECT_EQ (stateOf (*sequence), before);
}

TEST_F (NoteSequenceEditingTest, ClearRangeOverNothingRecordsNothing)
{
    plain->clearRange (5000, 100, 60, userEdit);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (NoteSequenceEditingTest, CopyNotesFromCutsToEitherWindowAndOverwrites)
{
    auto source = makeSequence();
    addNote (*source, 60, 0, 480); // before the source window
    addNote (*source, 62, 960, 960);
    addNote (*source, 64, 1440, 960);
    addNote (*source, 65, 2100, 100);

    auto target = makeSequence();
    addNote (*target, 62, 0, 4000);

    // Lists start, length and key only, because cut pieces may carry new uids. It reads the target
    // at each call, so it also serves after an undo.
    const auto timesOf = [&target]
    {
        std::vector<std::tuple<double, double, int>> result;

        for (const auto& note : target->getSortedNotes())
            result.emplace_back (note->start, note->length, note->key);

        std::sort (result.begin(), result.end());
        return result;
    };

    using Times = std::vector<std::tuple<double, double, int>>;

    // Cut where the source window ends; 65 starts after it.
    target->copyNotesFrom (*source, 480, 1440, 2000.0, std::nullopt, userEdit);
    // Source time 480 lands on 1440, a shift of 960. Key 62 goes to 1920 to 2880 and cuts a hole
    // of just that size in the long target note. Key 64 runs from 1440 to 2400, is cut at 2000 and
    // so gets length 560 at 2400; being on another key, it does not cut the long note.
    EXPECT_EQ (timesOf(), (Times {{0, 1920, 62}, {1920, 960, 62}, {2400, 560, 64}, {2880, 1120, 62}}));
    EXPECT_EQ (lastTransactionName(), "NoteSequence::copyNotesFrom");
    undoManager.undo();
    EXPECT_EQ (timesOf(), (Times {{0, 4000, 62}}));

    // Cut where the target window ends; 65 would land after it.
    target->copyNotesFrom (*source, 480, 1440, std::nullopt, 2600.0, userEdit);
    // The same shift, now cut at target time 2600: key 62 keeps 680 from 1920, key 64 keeps 200
    // from 2400, and the old note resumes at 2600 for 1400. Key 65 would start at 3060.
    EXPECT_EQ (timesOf(), (Times {{0, 1920, 62}, {1920, 680, 62}, {2400, 200, 64}, {2600, 1400, 62}}));

    undoManager.clearUndoHistory();
    // Source and target are the same sequence here, which must leave no undo step.
    target->copyNotesFrom (*target, 0, 100, std::nullopt, std::nullopt, userEdit);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (NoteSequenceEditingTest, SetChordKeepsOneNotePerKeyAtTheDefaultVelocity)
{
    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60, 64, 60, 67}, userEdit);

    // The second 60 is skipped without using up a uid, so the uids stay 1, 2 and 3.
    std::vector<NoteState> expected {{1, 0.0, -1.0, 60, 110}, {2, 0.0, -1.0, 64, 110}, {3, 0.0, -1.0, 67, 110}};
    EXPECT_EQ (stateOf (*chord), expected);
}

TEST_F (NoteSequenceEditingTest, SetFromChordTakesTheChordsMidiNotes)
{
    auto chord = makeSequence (true);
    const auto theoryChord = MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({48, 52, 55});
    ASSERT_NE (theoryChord, nullptr);

    chord->setFromChord (*theoryChord, userEdit);

    EXPECT_EQ (stateOf (*chord),
               (std::vector<NoteState> {{1, 0.0, -1.0, 48, 110}, {2, 0.0, -1.0, 52, 110}, {3, 0.0, -1.0, 55, 110}}));
    EXPECT_EQ (lastTransactionName(), "NoteSequence::setChord");
    // The chord kept by the sequence and its shown notes must both match the new stored notes
    // straight after the call.
    EXPECT_EQ ((*chord->getChord())->getMidiNotes(), (std::vector<std::uint8_t> {48, 52, 55}));
    EXPECT_EQ (sortedKeys (keysOf (chord->getTransformedNotes())), (std::vector<int> {48, 52, 55}));
}

TEST_F (NoteSequenceEditingTest, DeletingNotesTheSequenceDoesNotHoldChangesNothingOnUndo)
{
    auto other = makeSequence();
    std::shared_ptr<Note> foreign;

    // Each sequence counts its own uids, so four additions are needed to give the last note uid 4.
    // With 1 to 3 it would share a uid with a note in plain, and the final lookup would find that
    // one.
    for (int i = 0; i < 4; ++i)
        foreign = addNote (*other, 30 + i, 0, 10);

    plain->deleteSelection ({foreign, b}, userEdit);
    EXPECT_EQ (plain->getNotes().size(), 2u);

    // Undo must reinsert only what was really removed, which is b.
    undoManager.undo();
    EXPECT_EQ (plain->getNotes().size(), 3u);
    EXPECT_EQ (plain->getNote (foreign->getId()), nullptr);
}

TEST_F (NoteSequenceEditingTest, OperationsJoinAnOpenGestureScope)
{
    {
        // The scope's name replaces those of the operations inside it, and its end closes the
        // step; that is why the checks follow the closing brace.
        ScopedTransaction gesture (undoManager, "Drag Notes");
        plain->changeDelta (NoteSequence::NoteList {a}, 1, 0, 0, 0, userEdit);
        plain->splitNote (b->getId(), 1200, userEdit);
        // Uses key 61 because the first edit moved a from 60 to 61, so this cuts the start off a.
        plain->clearRange (0, 100, 61, userEdit);
    }

    EXPECT_EQ (lastTransactionName(), "Drag Notes");
    undoManager.undo();
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (plain->getNotes().size(), 3u);
    EXPECT_EQ (a->key, 60);
}

TEST_F (NoteSequenceEditingTest, DrawingOnADetachedSequenceStoresWhatTheModifiersTurnBack)
{
    auto detached = makeSequence (false, true);
    auto octave = makeTransform ({"octaveModifierTransform", 12});
    detached->attachTransform (octave->getUid(), userEdit);

    // The attached transform adds 12, so a note drawn at 72 is stored as 60 and shown at 72 again.
    // Stored as 72, it would appear at 84.
    auto drawn = addNote (*detached, 72, 0, 960);
    EXPECT_EQ (drawn->key, 60);
    EXPECT_EQ (keysOf (detached->getTransformedNotes()), std::vector<int> {72});

    // Splitting keeps the stored key: the right-hand part is not reverted a second time.
    const auto right = detached->splitNote (drawn->getId(), 480, userEdit);
    EXPECT_EQ (detached->getNote (right)->key, 60);
    // Reverting the right-hand part again would store 48 and show 60.
    EXPECT_EQ (keysOf (detached->getTransformedNotes()), (std::vector<int> {72, 72}));
}

TEST_F (NoteSequenceEditingTest, InnerOperationsRecomputeAndNotifyAsTheContextSays)
{
    auto note = std::make_shared<Note> (50u, 0.0, 10.0, (std::uint8_t) 40, (std::uint8_t) 90);

    // With update off the note is stored, but the transformed notes are not recomputed; with
    // notify off the recorder hears nothing.
    recorder.events.clear();
    plain->addNoteSelection ({.undoable = false, .notify = false, .update = false, .newTransaction = false}, {note});
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (plain->getTransformedNotes().size(), 3u) << "stale until a recomputation";

    // The note is passed twice, yet it is removed once and one event is sent. The settings not
    // named here keep their defaults, which recompute and notify.
    plain->removeNoteSelection ({.undoable = false, .newTransaction = false}, {note, note});
    EXPECT_EQ (recorder.events, std::vector<std::string> {"changed"});
    EXPECT_EQ (plain->getTransformedNotes().size(), 3u);

    plain->addNoteSelection ({.undoable = false, .notify = false, .newTransaction = false}, {note});
    // A different Note object with the same uid 50 but key 1; adding it must neither replace the
    // first nor create a second entry.
    plain->addNoteSelection ({.undoable = false, .notify = false, .newTransaction = false},
                             {std::make_shared<Note> (50u, 1.0, 1.0, (std::uint8_t) 1, (std::uint8_t) 1)});
    EXPECT_EQ (plain->getNote (50)->key, 40) << "a uid already there keeps its note";
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
