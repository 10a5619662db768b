/*
 * Checks a transform that re-voices chord notes, running it directly on note lists and comparing
 * the keys, velocities, starts and lengths that come out. Each test sets a mode, builds notes
 * linked to a chord and calls apply, which edits the list in place and returns false when some
 * notes had to stay as they were. The extracted mode also depends on state shared with the
 * project: its voicing is captured into the transform, which then keeps, serializes and reloads
 * its own copy. The last test covers that voicing data by itself.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/notes/TransformParameter.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/voicing/VoicingTransform.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Voicing::Mode;

class VoicingTransformTest : public TransformsFixture
{
protected:
    // The member initializers below run before this body, so the transform already exists when the
    // project receives its maker and scale. The scale has to be in place before any test applies a
    // chord mode, because a chord cannot be voiced without one.
    VoicingTransformTest()
    {
        project.setTransformMaker (makeTransform);
        project.setScaleId (MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    }

    std::vector<TransformedNote> cMajorTriad()
    {
        return notesOf ({{0, 3840, 60, 90}, {0, 3840, 64, 100}, {0, 3840, 67, 110}}, cMajor);
    }

    static std::vector<int> velocitiesOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<int> velocities;

        for (const auto& note : notes)
            velocities.push_back (note.velocity);

        return velocities;
    }

    // Counts the requests for a new result, so a test can tell a refresh that notifies from one
    // that does nothing.
    struct ReapplyCounter : Transform::Observer
    {
        void onTransformNeedsReapply (Transform&) override { ++count; }
        int count = 0;
    };

    // Notes refer to their chord through a weak link that has to be locked, so the fixture owns
    // these chords for the whole test. A chord held by nobody else would expire and its notes
    // would count as having none.
    std::shared_ptr<Chord> cMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    std::shared_ptr<Chord> fMajor = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    std::shared_ptr<Voicing::Transform> voicing = make<Voicing::Transform>();
};

TEST_F (VoicingTransformTest, ModeNoneAndAnEmptyListChangeNothing)
{
    EXPECT_FALSE (voicing->isActive());
    auto notes = cMajorTriad();
    EXPECT_TRUE (voicing->apply (notes));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));

    // An active mode with no notes still returns true: nothing was left unvoiced.
    voicing->setMode (Mode::drop2, false, ActionContext::allClear());
    EXPECT_TRUE (voicing->isActive());
    std::vector<TransformedNote> none;
    EXPECT_TRUE (voicing->apply (none));
    EXPECT_TRUE (none.empty());
}

TEST_F (VoicingTransformTest, ChordNotesTakeTheModePitchesAtTheAverageVelocity)
{
    struct Row
    {
        Mode mode;
        std::vector<int> keys;
    };

    // Drop 2 keeps the note count; Open 2 needs a fourth note, a copy of the first.
    for (const auto& row : {Row {Mode::drop2, {52, 60, 67}}, Row {Mode::open2, {48, 55, 60, 64}}})
    {
        SCOPED_TRACE ((int) row.mode);
        voicing->setMode (row.mode, false, ActionContext::allClear());
        // A fresh triad for each row, since apply rewrites the list it is given. Drop 2 lowers the
        // middle key an octave, 64 to 52; Open 2 gives 48 and 55 (60 and 67 an octave down) below
        // 60 and 64.
        auto notes = cMajorTriad();
        EXPECT_TRUE (voicing->apply (notes));
        EXPECT_EQ (keysOf (notes), row.keys);
        // (90 + 100 + 110) / 3 = 100, and the note added by Open 2 gets the same velocity, start,
        // length and chord link as the others.
        EXPECT_EQ (velocitiesOf (notes), std::vector<int> (row.keys.size(), 100));
        EXPECT_EQ (startsOf (notes), std::vector<double> (row.keys.size(), 0.0));
        EXPECT_EQ (lengthsOf (notes), std::vector<double> (row.keys.size(), 3840.0));

        for (const auto& note : notes)
            EXPECT_EQ (note.chord.lock(), cMajor);
    }
}

TEST_F (VoicingTransformTest, NotesWithoutALiveChordPassThroughWhileTheChordsAroundThemAreVoiced)
{
    voicing->setMode (Mode::drop2, false, ActionContext::allClear());

    // A clip's own notes, with no chord link at all.
    auto plain = notesOf ({{0, 480, 62}, {480, 480, 65}});
    EXPECT_FALSE (voicing->apply (plain));
    EXPECT_EQ (keysOf (plain), (std::vector<int> {62, 65}));
    EXPECT_EQ (startsOf (plain), (std::vector<double> {0, 480}));

    auto mixed = notesOf ({{0, 480, 62}});
    const auto chordNotes = cMajorTriad();
    mixed.insert (mixed.end(), chordNotes.begin(), chordNotes.end());
    // One unlinked note is enough for a false result, even though the chord was voiced. The loose
    // 62 keeps its place at the front despite starting together with the chord.
    EXPECT_FALSE (voicing->apply (mixed));
    EXPECT_EQ (keysOf (mixed), (std::vector<int> {62, 52, 60, 67}));
}

TEST_F (VoicingTransformTest, AGroupThatCannotBeVoicedKeepsItsNotes)
{
    voicing->setMode (Mode::drop2, false, ActionContext::allClear());
    const auto unknown = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 61, 62, 63});

    struct Row
    {
        const char* name;
        std::shared_ptr<Chord> chord;
        bool withScale;
    };

    // The order of the rows matters: the second changes the scale id of the shared project and
    // nothing puts it back, so a row that needs the scale cannot follow it.
    for (const auto& row : {Row {"unknown chord type", unknown, true}, Row {"no project scale", cMajor, false}})
    {
        SCOPED_TRACE (row.name);

        if (!row.withScale)
            project.getProperties().set<std::string> ("scaleId", "", ActionContext::allClear());

        auto notes = notesOf ({{0, 960, 60, 80}, {0, 960, 61, 90}, {0, 960, 62, 100}, {0, 960, 63, 110}}, row.chord);
        auto following = notesOf ({{960, 960, 65}, {960, 960, 69}, {960, 960, 72}}, fMajor);
        notes.insert (notes.end(), following.begin(), following.end());

        EXPECT_FALSE (voicing->apply (notes));
        const auto keys = keysOf (notes);
        // Stops the test before the iterator arithmetic below could run past the end of a shorter
        // list.
        ASSERT_GE (keys.size(), 4u);
        EXPECT_EQ (std::vector<int> (keys.begin(), keys.begin() + 4), (std::vector<int> {60, 61, 62, 63}));
        // A voiced group would carry the average, (80 + 90 + 100 + 110) / 4 = 95, so 80 shows that
        // the velocities were left alone as well as the keys.
        EXPECT_EQ (velocitiesOf (notes)[0], 80);
    }
}

TEST_F (VoicingTransformTest, UnknownChordStillLetsTheOtherGroupsBeVoiced)
{
    voicing->setMode (Mode::drop2, false, ActionContext::allClear());
    const auto unknown = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 61, 62, 63});
    auto notes = notesOf ({{0, 960, 60}, {0, 960, 61}, {0, 960, 62}, {0, 960, 63}}, unknown);
    auto following = notesOf ({{960, 960, 65}, {960, 960, 69}, {960, 960, 72}}, fMajor);
    notes.insert (notes.end(), following.begin(), following.end());

    EXPECT_FALSE (voicing->apply (notes));
    // The first four keys are untouched, while F major is voiced with its middle key an octave
    // down: 69 - 12 = 57.
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 61, 62, 63, 57, 65, 72}));
}

TEST_F (VoicingTransformTest, SwitchingTheParameterToExtractedCapturesTheProjectVoicingFirst)
{
    voicing->setMode (Mode::drop2, false, ActionContext::allClear());
    const Voicing::Data captured (cMajor->getChord (true));
    project.setExtractedVoicing (captured);
    // Guards the test's premise: if the two voicings were already equal, the comparison after the
    // switch would prove nothing.
    ASSERT_FALSE (voicing->getExtractedVoicing() == captured);

    // Goes through the parameter instead of setMode, to show that this route captures the
    // project's voicing too.
    const auto& parameters = voicing->getParameters();
    const auto mode = std::find_if (parameters.begin(), parameters.end(),
                                    [] (const auto& p) { return p->getParamData().id == Voicing::Transform::modeKey; });
    ASSERT_NE (mode, parameters.end());
    (*mode)->setValue (TransformParameter::indexToBigValue ((int) Mode::extracted), true, true);

    EXPECT_EQ (voicing->getMode(), (int) Mode::extracted);
    EXPECT_TRUE (voicing->getExtractedVoicing() == captured);

    auto notes = notesOf ({{0, 960, 65}, {0, 960, 69}, {0, 960, 72}}, fMajor);
    EXPECT_TRUE (voicing->apply (notes));
    // The comparison includes order: these are the F chord's own three keys, but with 72 first.
    EXPECT_EQ (keysOf (notes), (std::vector<int> {72, 65, 69}));
}

TEST_F (VoicingTransformTest, SetModeRecordsOnlyAChangeAndRefreshingExtractedAsksForANewResult)
{
    ReapplyCounter counter;
    voicing->addObserver (&counter);

    voicing->setMode (Mode::extracted, true, userEdit);
    EXPECT_EQ (voicing->getMode(), (int) Mode::extracted);
    EXPECT_TRUE (undoManager.canUndo());
    // Only the difference from here on matters, so the test does not depend on how many requests
    // the first switch makes.
    const auto afterFirst = counter.count;

    undoManager.clearUndoHistory();
    project.setExtractedVoicing (Voicing::Data (fMajor->getChord (true)));
    // The mode is already extracted, so no undo step is expected, but the project's voicing has
    // changed since and must be taken over, with exactly one request for a new result.
    voicing->setMode (Mode::extracted, true, userEdit);

    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (counter.count, afterFirst + 1);
    EXPECT_TRUE (voicing->getExtractedVoicing() == project.getExtractedVoicing());
    // The counter is a local while the transform belongs to the fixture and outlives it, so it has
    // to be detached before the test returns.
    voicing->removeObserver (&counter);
}

TEST_F (VoicingTransformTest, ADocumentWithoutAVoicingTakesTheProjectOne)
{
    voicing->setMode (Mode::extracted, false, ActionContext::allClear());
    project.setExtractedVoicing (Voicing::Data (cMajor->getChord (true)));
    voicing->captureExtractedVoicing();
    const auto document = voicing->serialize();
    ASSERT_TRUE (document.contains (Voicing::Transform::extractedVoicingKey));

    // Read with its own voicing, the copy keeps it even when the project has another one.
    project.setExtractedVoicing (Voicing::Data (fMajor->getChord (true)));
    auto copy = makeTransform (project, undoManager, Transform::TypeNames::voicing, 0, juce::Uuid::null(), true);
    // deserialize returns a callable, and the second pair of parentheses runs it; without that
    // call the reading would not be complete.
    copy->deserialize (document)();
    auto& copied = dynamic_cast<Voicing::Transform&> (*copy);
    EXPECT_TRUE (copied.getExtractedVoicing() == Voicing::Data (cMajor->getChord (true)));
    EXPECT_EQ (copied.getMode(), (int) Mode::extracted);

    // The same document without its voicing entry. The project holds the F major voicing by now,
    // so that is what the loaded transform must end up with, not C major.
    SerializedData bare;

    for (const auto& [key, value] : document)
        if (key != Voicing::Transform::extractedVoicingKey)
            bare.set (key, value);

    auto loaded = makeTransform (project, undoManager, Transform::TypeNames::voicing, 0, juce::Uuid::null(), true);
    loaded->deserialize (bare)();
    EXPECT_TRUE (dynamic_cast<Voicing::Transform&> (*loaded).getExtractedVoicing() == project.getExtractedVoicing());
}

TEST_F (VoicingTransformTest, VoicingDataWidensANarrowRangeToAnOctaveAndRoundTrips)
{
    struct Row
    {
        std::vector<int> notes;
        int lowest, highest;
    };

    // A span under 12 semitones grows upwards, 60..67 to 60..72. For 118..122 that would reach
    // 130, above the MIDI limit of 127, so the low end moves instead: 122 - 12 = 110. A span of
    // 31, 48..79, stays as it is.
    for (const auto& row : {Row {{60, 64, 67}, 60, 72}, Row {{118, 122}, 110, 122}, Row {{48, 64, 79}, 48, 79}})
    {
        SCOPED_TRACE (row.notes.front());
        const auto chord = MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (row.notes);
        const Voicing::Data data (chord);
        EXPECT_EQ (data.lowestNote, row.lowest);
        EXPECT_EQ (data.highestNote, row.highest);

        Voicing::Data read;
        read.deserialize (data.serialize())();
        EXPECT_TRUE (read == data);
    }

    // A later entry for the same interval replaces the earlier one; an incomplete entry is skipped.
    SerializedData document;
    std::vector<SerializedData> entries (3);
    entries[0].set ("pitch", (unsigned char) 4);
    entries[0].set ("octaves", std::vector<int> {1});
    entries[1].set ("pitch", (unsigned char) 4);
    entries[1].set ("octaves", std::vector<int> {2, 3});
    entries[2].set ("pitch", (unsigned char) 7);
    document.set ("pitchToOctaves", std::move (entries));

    Voicing::Data read;
    read.deserialize (document)();
    // The octaves for 4 are {2, 3}, not a merged {1, 2, 3}, and 7 is absent because its entry has
    // no octaves. The document gives no range either, so the lowest note stays unset.
    EXPECT_EQ (read.pitchToOctaves, (Voicing::Data::PitchToOctaves {{4, {2, 3}}}));
    EXPECT_EQ (read.lowestNote, Voicing::Data::unset);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
