/*
 * Checks what a note sequence stores, computes and hands out: its document, the chords it
 * snapshots along the transform chain, its observer events, its MIDI output, and its scale and
 * chord name. A typical test builds a sequence, enters keys, attaches fake transforms and compares
 * flattened results with literal lists. Stored notes stay as entered, while the transformed notes
 * come out of the chain, so many checks look at both sides. Recorders are registered after the
 * setup, so that only the step under test is counted. The MIDI and scale groups extend the same
 * fixture with a renderer and a scale lookup.
 */
#include "tests/sequencer/notes/NoteSequenceFixture.h"

#include "sequencer/model/ModelKeys.h"
#include "sequencer/notes/Chord.h"
#include "theory/scales/ScalesData.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{

class NoteSequenceTest : public NoteSequenceFixture
{
protected:
    /** Reads a saved sequence back into a fresh one and runs its link step, as a loading owner does. */
    std::unique_ptr<NoteSequence> reload (const SerializedData& document)
    {
        auto loaded = makeSequence();
        // Loading has two steps: deserialize returns the link step as a callable, and the caller
        // has to run it before using the sequence.
        auto link = loaded->deserialize (document);
        link();
        return loaded;
    }

    static std::vector<unsigned int> attachedUidsOf (const NoteSequence& sequence)
    {
        // Copies the uids into a vector so that they compare with a literal list. Taking begin and
        // end from two calls relies on both calls referring to the same container.
        return {sequence.getAttachedTransformUids().begin(), sequence.getAttachedTransformUids().end()};
    }
};

TEST_F (NoteSequenceTest, ChordValuesExistOnChordSequencesOnly)
{
    auto chord = makeSequence (true);
    auto plain = makeSequence (false);

    // The chords are present on a chord sequence even before it has been given any keys.
    EXPECT_TRUE (chord->getChord().has_value());
    EXPECT_TRUE (chord->getSlaveChord().has_value());
    EXPECT_TRUE (chord->getTransformedChord().has_value());
    EXPECT_FALSE (plain->getChord().has_value());
    EXPECT_FALSE (plain->getSlaveChord().has_value());
    EXPECT_FALSE (plain->getTransformedChord().has_value());
    EXPECT_TRUE (chord->isChord());
    EXPECT_FALSE (plain->isChord());
    EXPECT_TRUE (makeSequence (false, true)->isDetached());
}

TEST_F (NoteSequenceTest, PlainDocumentRoundTripsNotesAndRaisesTheUidCounter)
{
    auto original = makeSequence();
    addNote (*original, 60, 960, 480, 100);
    addNote (*original, 64, 0, 240, 90);

    auto document = original->serialize();
    EXPECT_EQ (document.get<std::string> ("type"), "noteSequence");
    // The fallback is the opposite of the expected value, so a document without the field fails
    // the check too.
    EXPECT_FALSE (document.get<bool> ("isChord", true));

    // A stored uid of 41 moves the counter past it.
    auto& notes = std::get<std::vector<SerializedData>> (document.at ("notes"));
    ASSERT_EQ (notes.size(), 2u);
    // The second note was written with uid 2; changing it in the document leaves a gap between the
    // stored uids 1 and 41.
    notes[1].set ("uid", 41u);

    auto loaded = reload (document);
    // The notes are listed by uid and not by start, so the note at 960 comes before the one at 0.
    EXPECT_EQ (stateOf (*loaded), (std::vector<NoteState> {{1, 960.0, 480.0, 60, 100}, {41, 0.0, 240.0, 64, 90}}));
    EXPECT_EQ (loaded->getTransformedNotes().size(), 2u);
    // The next uid is one above the highest stored one, 41 + 1, and not the number of notes plus
    // one.
    EXPECT_EQ (addNote (*loaded, 50, 0, 10)->getId(), 42u);
}

TEST_F (NoteSequenceTest, ChordDocumentLoadsItsNotesWithTheirUidsAndVelocities)
{
    auto original = makeSequence (true);
    // Uids follow the order in which the keys are given, not their pitch: 64 gets uid 1, 60 gets 2
    // and 67 gets 3. With three different velocities, a mix-up of key, uid or velocity on loading
    // shows up below.
    original->setChord (std::vector<std::uint8_t> {64, 60, 67}, userEdit);
    original->setVelocity ({original->getNote (1)}, 90, userEdit);  // key 64
    original->setVelocity ({original->getNote (2)}, 100, userEdit); // key 60
    original->setVelocity ({original->getNote (3)}, 110, userEdit); // key 67

    auto loaded = makeSequence (true);
    // A note that is already there has to give way to the loaded ones: neither key 50 nor a fourth
    // uid may appear in the checks below.
    addNote (*loaded, 50, 0, -1);
    auto link = loaded->deserialize (original->serialize());
    link();

    std::vector<std::pair<int, int>> keyAndVelocity;

    for (const auto& note : loaded->getSortedNotes())
        keyAndVelocity.emplace_back (note->key, note->velocity);

    EXPECT_EQ (keyAndVelocity, (std::vector<std::pair<int, int>> {{60, 100}, {64, 90}, {67, 110}}));
    std::vector<std::uint32_t> uids;
    for (const auto& [uid, note] : loaded->getNotes())
        uids.push_back (uid);
    EXPECT_EQ (uids, (std::vector<std::uint32_t> {1, 2, 3})) << "chord notes come back under their stored uids";
    EXPECT_TRUE (loaded->serialize() == original->serialize());

    // A sequence made plain (as a loading clip makes it) becomes a chord sequence with all three chords.
    auto reloaded = reload (original->serialize());
    ASSERT_TRUE (reloaded->isChord());

    // There are two layers to test before use: the optional is filled on a chord sequence, and the
    // pointer inside it must not be null. The chords list their keys in ascending order, although
    // they were entered as 64, 60, 67.
    for (const auto* value : {&reloaded->getChord(), &reloaded->getSlaveChord(), &reloaded->getTransformedChord()})
    {
        ASSERT_TRUE (value->has_value() && **value != nullptr);
        EXPECT_EQ ((**value)->getMidiNotes(), (std::vector<std::uint8_t> {60, 64, 67}));
    }

    ASSERT_FALSE (reloaded->getTransformedNotes().empty());
    // Compares pointers, so the note has to refer to the very chord object the sequence holds, not
    // to an equal one.
    EXPECT_EQ (reloaded->getTransformedNotes().front().chord.lock(), *reloaded->getTransformedChord());
}

// A damaged chord document keeps the first note of a repeated key, gives a missing or repeated uid a
// fresh one above the stored uids, and makes every note a chord note. A detached chord sequence plays
// the notes frozen into it, which load as stored.
TEST_F (NoteSequenceTest, ChordNotesLoadOnePerKeyUnlessTheSequenceIsDetached)
{
    // Builds the note documents with Note's own serialize, so only the values are damaged and not
    // their format.
    const auto notesOf = [] (const std::vector<NoteState>& states)
    {
        std::vector<SerializedData> documents;

        for (const auto& [uid, start, length, key, velocity] : states)
            documents.push_back (Note (uid, start, length, (std::uint8_t) key, (std::uint8_t) velocity).serialize());

        return documents;
    };

    // An empty chord sequence supplies the other fields of the document; only its notes are
    // replaced.
    auto damaged = makeSequence (true)->serialize();
    // Key 60 with uid 5 is kept, and the second 60 is dropped, but its uid 7 still counts as
    // taken. Fresh uids therefore start at 8: key 64 repeats uid 5 and gets 8, key 67 has uid 0
    // and gets 9. The start of 480 and length of 960 on key 67 become 0 and -1, as for any chord
    // note.
    damaged.set ("notes",
                 notesOf ({{5, 0, -1, 60, 80}, {5, 0, -1, 64, 90}, {0, 480, 960, 67, 100}, {7, 0, -1, 60, 120}}));
    EXPECT_EQ (stateOf (*reload (damaged)),
               (std::vector<NoteState> {{5, 0, -1, 60, 80}, {8, 0, -1, 64, 90}, {9, 0, -1, 67, 100}}));

    auto frozen = makeSequence (true, true)->serialize();
    // Both notes have key 60, which an attached chord sequence would reduce to one. Here both
    // stay, with their own starts and lengths.
    const std::vector<NoteState> played {{1, 0, 1920, 60, 100}, {2, 1920, 1920, 60, 90}};
    frozen.set ("notes", notesOf (played));
    const auto loaded = reload (frozen);
    EXPECT_EQ (stateOf (*loaded), played);
    EXPECT_TRUE (loaded->serialize() == frozen);
}

TEST_F (NoteSequenceTest, DocumentToleratesRepeatedUnknownAndMissingEntries)
{
    auto transform = makeTransform ({"octaveModifierTransform", 12});

    SerializedData document;
    // The list names one transform twice and one uid the project does not know. One attachment
    // must remain, and the transform's count must be 1, not 2.
    document.set ("attachedTransforms", std::vector<unsigned int> {transform->getUid(), 99u, transform->getUid()});
    // A value of the wrong type is treated like an empty list of notes.
    document.set ("notes", std::string ("not a list"));

    auto loaded = reload (document);
    EXPECT_TRUE (loaded->getNotes().empty());
    EXPECT_EQ (attachedUidsOf (*loaded), std::vector<unsigned int> {transform->getUid()});
    EXPECT_EQ (transform->getAttachmentCount(), 1);
    EXPECT_FALSE (undoManager.canUndo()) << "loading records nothing";

    // Saving again writes the cleaned list, so neither the repeat nor the unknown uid comes back.
    auto written = loaded->serialize();
    EXPECT_EQ (written.get<std::vector<unsigned int>> ("attachedTransforms"),
               std::vector<unsigned int> {transform->getUid()});
}

TEST_F (NoteSequenceTest, ChordSequenceWithoutTransformsBuildsAllThreeChordsFromItsKeys)
{
    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);

    const auto& shown = chord->getTransformedNotes();
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_TRUE (std::all_of (shown.begin(), shown.end(), [] (const auto& note) { return note.fromChordSequence; }));

    for (const auto* value : {&chord->getChord(), &chord->getSlaveChord(), &chord->getTransformedChord()})
    {
        ASSERT_TRUE (value->has_value() && **value != nullptr);
        EXPECT_EQ ((**value)->getMidiNotes(), (std::vector<std::uint8_t> {60, 64, 67}));
    }

    // Stored notes point to the chord of the stored keys, while the shown notes below point to the
    // transformed chord.
    EXPECT_EQ (chord->getNote (1)->chord.lock(), *chord->getChord());
    EXPECT_EQ (shown.front().chord.lock(), *chord->getTransformedChord()) << "the notes carry the last snapshot taken";
}

// The transformed chord is taken after the chord-shaping run of the chain, the slave chord after
// the master, transposition and velocity run; the notes that play come out of the whole chain.
TEST_F (NoteSequenceTest, SnapshotsAreTakenWhereTheirRunOfTheChainEnds)
{
    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);

    // The shift of 2 lies in the run before the slave chord, the shift of 12 only in the longer
    // run before the transformed chord. The arpeggio shapes no chord and comes after both
    // snapshots.
    auto semitones = makeTransform ({"semitonesModifierTransform", 2, true});
    auto voicing = makeTransform ({"voiceGroupingTransform", 12, true});
    auto arpeggio = makeTransform ({"arpeggioTransform", 0, false, true});

    for (const auto& transform : {semitones, voicing, arpeggio})
        chord->attachTransform (transform->getUid(), userEdit);

    // 60, 64, 67 plus 2 gives the slave chord; another 12 gives 74, 78, 81 for the transformed
    // chord.
    EXPECT_EQ (sortedKeys (keysOf (chord->getSlaveChordNotes())), (std::vector<int> {62, 66, 69}));
    EXPECT_EQ (sortedKeys (keysOf (chord->getTransformedChordNotes())), (std::vector<int> {74, 78, 81}));
    // Three notes in two passes make six playing notes, while the chord taken before the arpeggio
    // still has three.
    EXPECT_EQ (chord->getTransformedNotes().size(), 6u);
    EXPECT_EQ ((*chord->getTransformedChord())->getMidiNotes().size(), 3u);

    // Only chord-shaping kinds extend the run: another kind first ends both runs at once. Timing is
    // not ordered on a chord sequence, so it stays in front of the voicing attached after it.
    auto timing = makeTransform ({"timingModifierTransform"});
    // The same voicing transform is attached to a second sequence here, this time behind a kind
    // that does not shape the chord. Both snapshots then stay at the entered keys, without the
    // shift of 12.
    auto plainChain = makeSequence (true);
    plainChain->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);
    plainChain->attachTransform (timing->getUid(), userEdit);
    plainChain->attachTransform (voicing->getUid(), userEdit);
    EXPECT_EQ (sortedKeys (keysOf (plainChain->getTransformedChordNotes())), (std::vector<int> {60, 64, 67}));
    EXPECT_EQ (sortedKeys (keysOf (plainChain->getSlaveChordNotes())), (std::vector<int> {60, 64, 67}));
}

TEST_F (NoteSequenceTest, SwitchingChordOffDropsTheChordValuesAndTellsOnce)
{
    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);

    SequenceRecorder recorder;
    // Registered after setChord, so the events of the setup are not counted.
    ScopedObserver<SequenceRecorder, NoteSequence> registration (&recorder, chord.get());

    // The switch goes through the property store, so the sequence has to react to the property
    // change itself.
    chord->getProperties().set<bool> (ModelKeys::isChord, false, userEdit);

    EXPECT_FALSE (chord->getChord().has_value());
    EXPECT_FALSE (chord->getSlaveChord().has_value());
    EXPECT_FALSE (chord->getTransformedChord().has_value());
    EXPECT_EQ (recorder.count ("property:isChord"), 1);
    // The shown notes are recomputed as well: they no longer claim to come from a chord sequence.
    EXPECT_FALSE (chord->getTransformedNotes().front().fromChordSequence);
}

TEST_F (NoteSequenceTest, TransformChangesRecomputeUnlessSuspended)
{
    auto plain = makeSequence();
    addNote (*plain, 60, 0, 480);
    auto shift = makeTransform ({"semitonesModifierTransform", 0});
    plain->attachTransform (shift->getUid(), userEdit);

    SequenceRecorder recorder;
    ScopedObserver<SequenceRecorder, NoteSequence> registration (&recorder, plain.get());

    plain->setReapplySuspended (true);
    // The shift notifies the sequence as usual, but while suspended it neither recomputes nor
    // tells its observers.
    shift->setKeyShift (5);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (keysOf (plain->getTransformedNotes()), std::vector<int> {60});

    // Lifting the suspension does not catch up by itself. Only the next change recomputes, so
    // there is one pair of events, and the key goes from 60 straight to 67 without 65 being
    // announced.
    plain->setReapplySuspended (false);
    shift->setKeyShift (7);
    EXPECT_EQ (recorder.events, (std::vector<std::string> {"changed", "transformedNotes"}));
    EXPECT_EQ (keysOf (plain->getTransformedNotes()), std::vector<int> {67});

    recorder.events.clear();
    // The transform notifies again, but the recomputed key is still 67.
    shift->setKeyShift (7);
    EXPECT_TRUE (recorder.events.empty()) << "an unchanged result tells nobody";

    // A bypassed transform stays attached but drops out of the chain, which brings back the stored
    // key.
    shift->getProperties().set<bool> (Transform::bypassKey, true, userEdit);
    EXPECT_EQ (keysOf (plain->getTransformedNotes()), std::vector<int> {60});
}

TEST_F (NoteSequenceTest, SortedTransformedNotesGoByStartThenKey)
{
    auto plain = makeSequence();
    // Entered out of order on purpose: 64 comes first by its start, then 60 before 67 at the
    // shared start of 480.
    addNote (*plain, 67, 480, 10);
    addNote (*plain, 64, 0, 10);
    addNote (*plain, 60, 480, 10);

    EXPECT_EQ (keysOf (plain->getSortedTransformedNotes()), (std::vector<int> {64, 60, 67}));
}

//==============================================================================
struct MidiEvent
{
    bool on;
    int key;
    int velocity;
    double time;

    // Times are compared exactly. That works because the expected values are whole ticks, which a
    // double holds without rounding.
    bool operator== (const MidiEvent&) const = default;
};

// Lets a failed comparison print readable events instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const MidiEvent& event)
{
    return stream << (event.on ? "on " : "off ") << event.key << " v" << event.velocity << " @" << event.time;
}

// Keeps the order of the sequence, so tests also check which of two events at the same time comes
// first. The channel check is an EXPECT because a function that returns a value cannot use ASSERT.
std::vector<MidiEvent> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<MidiEvent> events;

    for (const auto* holder : sequence)
    {
        const auto& message = holder->message;
        EXPECT_EQ (message.getChannel(), 1);
        // JUCE's isNoteOn is false for a note-on with velocity 0, so such a message would be
        // listed as an off event.
        events.push_back ({message.isNoteOn(), message.getNoteNumber(), message.getVelocity(), message.getTimeStamp()});
    }

    return events;
}

class NoteSequenceMidiTest : public NoteSequenceTest
{
protected:
    // A maxLength of -1 sets no limit, and a velocity of -1 keeps the velocity of each note.
    std::vector<MidiEvent> render (const NoteSequence& sequence, double maxLength, bool skipRepeats, double offset,
                                   float velocity)
    {
        juce::MidiMessageSequence out;
        sequence.addToMidiSequence (out, maxLength, skipRepeats, offset, velocity);
        return eventsOf (out);
    }
};

TEST_F (NoteSequenceMidiTest, ChordNotesHoldWithoutALimitAndEndAtTheLimit)
{
    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60}, userEdit);

    // Chord notes made by setChord have velocity 110. Without a limit a held note gets no note-off
    // at all; with one it ends at the limit, here 3840.
    EXPECT_EQ (render (*chord, -1, false, 0, -1), (std::vector<MidiEvent> {{true, 60, 110, 0}}));
    EXPECT_EQ (render (*chord, 3840, false, 0, -1),
               (std::vector<MidiEvent> {{true, 60, 110, 0}, {false, 60, 110, 3840}}));

    // A pattern whose notes keep their own lengths needs note-offs; a chord-length note then sounds a beat.
    chord->setChord (std::vector<std::uint8_t> {60, 64}, userEdit);
    // The two notes start at 0 and 480 and keep the chord length of -1, which is written as 960
    // ticks. They end at 960 and 1440, so they overlap.
    auto arpeggio = makeTransform ({"arpeggioTransform", 0, false, true});
    chord->attachTransform (arpeggio->getUid(), userEdit);
    EXPECT_EQ (render (*chord, -1, true, 0, -1), (std::vector<MidiEvent> {{true, 60, 110, 0},
                                                                          {true, 64, 110, 480},
                                                                          {false, 60, 110, 960},
                                                                          {false, 64, 110, 1440}}));

    // The repeats start at 960 and 1440 and end at 1920 and 2400. Four notes make eight events,
    // and the last is the note-off at 2400.
    const auto withRepeats = render (*chord, -1, false, 0, -1);
    ASSERT_EQ (withRepeats.size(), 8u);
    EXPECT_EQ (withRepeats.back(), (MidiEvent {false, 64, 110, 2400}));

    // A bypassed pattern, or one that holds the chord, writes no note-offs.
    arpeggio->getProperties().set<bool> (Transform::bypassKey, true, userEdit);
    EXPECT_EQ (render (*chord, -1, false, 0, -1), (std::vector<MidiEvent> {{true, 60, 110, 0}, {true, 64, 110, 0}}));
    // The arpeggio is still bypassed, so the strum is the only active pattern. Two events mean two
    // note-ons and no note-offs.
    auto strum = makeTransform ({"strummingTransform"});
    chord->attachTransform (strum->getUid(), userEdit);
    EXPECT_EQ (render (*chord, -1, false, 0, -1).size(), 2u);
}

TEST_F (NoteSequenceMidiTest, NotesAreCutToTheWindowAfterTheOffset)
{
    auto plain = makeSequence();
    addNote (*plain, 60, 0, 480, 100);
    addNote (*plain, 62, 480, 960, 100);
    addNote (*plain, 64, 1500, 200, 100);

    // The window covers 480 to 1440 and times are written relative to its start. Key 60 ends
    // exactly at 480 and is left out; key 64 starts at 1500, behind the window.
    EXPECT_EQ (render (*plain, 960, false, 480, -1),
               (std::vector<MidiEvent> {{true, 62, 100, 0}, {false, 62, 100, 960}}));
    // The window now reaches 1580. Key 64 starts at 1500 - 480 = 1020, and its end at 1700 is cut
    // to 1580, written as 1100.
    EXPECT_EQ (render (*plain, 1100, false, 480, -1), (std::vector<MidiEvent> {{true, 62, 100, 0},
                                                                               {false, 62, 100, 960},
                                                                               {true, 64, 100, 1020},
                                                                               {false, 64, 100, 1100}}));
}

TEST_F (NoteSequenceMidiTest, VelocityArgumentReplacesNoteVelocitiesAndNeverWritesZero)
{
    auto plain = makeSequence();
    addNote (*plain, 60, 0, 480, 90);

    struct Case
    {
        float argument;
        int expected;
    };

    // 1.5 is limited to 127, and a negative value keeps the note's own 90. 0.5 gives 63.5, rounded
    // to 64. Zero is raised to 1, because MIDI reads a note-on with velocity 0 as a note-off.
    constexpr Case cases[] = {{1.5f, 127}, {-1.0f, 90}, {0.5f, 64}, {0.0f, 1}, {1.0f / 127.0f, 1}};

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.argument);
        const auto events = render (*plain, 960, false, 0, testCase.argument);
        // Stops this test before the indexing below if the events are not there.
        ASSERT_EQ (events.size(), 2u);
        EXPECT_TRUE (events[0].on);
        EXPECT_EQ (events[0].velocity, testCase.expected);
    }
}

TEST_F (NoteSequenceMidiTest, NotesOfTheSameKeyStartAndEndAreWrittenOnce)
{
    auto plain = makeSequence();
    // The first two notes are equal in key, start and end and yield one pair of events. The third
    // shares only the key and is written too.
    addNote (*plain, 60, 0, 480);
    addNote (*plain, 60, 0, 480);
    addNote (*plain, 60, 480, 240);

    // At 480 the note-off comes before the note-on. In the other order the off would end the note
    // that has just begun.
    EXPECT_EQ (render (*plain, 960, false, 0, -1), (std::vector<MidiEvent> {{true, 60, 100, 0},
                                                                            {false, 60, 100, 480},
                                                                            {true, 60, 100, 480},
                                                                            {false, 60, 100, 720}}));
}

//==============================================================================
class NoteSequenceScaleTest : public NoteSequenceTest
{
protected:
    static MusicTheory::ScaleId scaleNamed (const char* name)
    {
        // An unknown name is reported as a failure but still returns a default id, so the calling
        // test runs on.
        auto scale = MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
        EXPECT_NE (scale, nullptr) << name;
        return scale != nullptr ? scale->getScaleId() : MusicTheory::ScaleId {};
    }
};

TEST_F (NoteSequenceScaleTest, ChordsFollowTheProjectScaleUntilTheSequenceHasItsOwn)
{
    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);

    EXPECT_EQ (chord->getScaleId(), scaleNamed ("C Major scale"))
        << "an incomplete project scale falls back to C major";

    SequenceRecorder recorder;
    ScopedObserver<SequenceRecorder, NoteSequence> registration (&recorder, chord.get());

    project.setScaleId (scaleNamed ("G Major scale"));
    EXPECT_EQ (chord->getScaleId(), scaleNamed ("G Major scale"));
    // The slave chord is not announced: a change of the project scale tells observers of the other
    // two chords only.
    EXPECT_EQ (recorder.events, (std::vector<std::string> {"chord", "transformedChord"}));
    // C, E and G all belong to G major, which differs from C major only in F sharp.
    EXPECT_EQ ((*chord->getChord())->countNotesOutsideScale(), 0);

    project.setScaleId (scaleNamed ("D Major scale"));
    EXPECT_EQ ((*chord->getChord())->countNotesOutsideScale(), 1) << "C is not in D major";

    // From here on the sequence has its own scale. F major contains C, E and G, so the count falls
    // to 0, and the project's change to A major below must not reach the sequence.
    chord->setScale (scaleNamed ("F Major scale"), false);
    EXPECT_EQ ((*chord->getChord())->countNotesOutsideScale(), 0);
    recorder.events.clear();
    project.setScaleId (scaleNamed ("A Major scale"));
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (chord->getScaleId(), scaleNamed ("F Major scale"));

    // Gives up the own scale and picks up the project scale set in the meantime. A major has C
    // sharp and G sharp, so C and G are outside and the count is 2.
    chord->setScale ({}, true);
    EXPECT_EQ (chord->getScaleId(), scaleNamed ("A Major scale"));
    EXPECT_EQ ((*chord->getChord())->countNotesOutsideScale(), 2);
}

TEST_F (NoteSequenceScaleTest, ChordNameNamesTheBassOfTheShapedChord)
{
    project.setScaleId (scaleNamed ("C Major scale"));

    auto chord = makeSequence (true);
    chord->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);
    const auto name = chord->getChordName (true);
    ASSERT_FALSE (name.empty());
    // With the root in the bass there is nothing to add, so the name is just that of the slave
    // chord.
    EXPECT_EQ (name, (*chord->getSlaveChord())->getName().toStdString());

    // Shaped with E in the bass: the slave chord keeps naming C major, the bass is added.
    FakeTransform::Behaviour inversion {"inversionTransform", 0, true};
    // Raising 60 to 72 leaves 64, an E, as the lowest key. The inversion lies outside the slave
    // chord's run, so the slave chord still has the entered keys.
    inversion.invertsOnce = true;
    chord->attachTransform (makeTransform (inversion)->getUid(), userEdit);

    EXPECT_EQ (sortedKeys (keysOf (chord->getTransformedChordNotes())), (std::vector<int> {64, 67, 72}));
    EXPECT_EQ (chord->getChordName (true), name + " / E");
    EXPECT_EQ (chord->getChordName (false), name);

    // A sequence without chords gives an empty name.
    EXPECT_EQ (makeSequence (false)->getChordName (true), "");
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
