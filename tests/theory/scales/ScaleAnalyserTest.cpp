/*
 * Checks how recorded chords and notes are rated against the scale library and ranked. The order
 * of calls matters: clear, then setChords or setNotes, then an analysis, after which getResults
 * gives the published list. Each analysis publishes a new list, and a list already fetched stays
 * as it was. Some tests pin exact rankings and counts, others compare the ranking with its own
 * ordering rule, with a second run, and with the shorter analysis that gives just the best scale
 * of the main families.
 */
#include "theory/scales/ScaleAnalyser.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include "tests/theory/TheoryTestHelpers.h"

#include <gtest/gtest.h>

#include <array>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
using Quorel::Testing::chord;

// Builds a chord from sounding notes instead of a root and type, which the tests use for a chord
// of a single note.
MT::ChordPtr chordOf (const std::vector<int>& midiNotes)
{
    return MT::ChordsData::getInstance()->getChordForMidiNotes (midiNotes);
}

// An unknown name is reported but does not stop the test, since the fatal gtest assertions cannot
// be used in a function that returns a value. The caller then gets null.
MT::ScalesData::ScalePtr scaleNamed (const juce::String& name)
{
    auto scale = MT::ScalesData::loadBuiltIn().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

// The count is limited to the length of the list, so a ranking that is too short shows up as a
// text mismatch and not as a read past the end.
juce::String namesOf (const MT::ScaleAnalyser::ResultList& results, size_t count)
{
    juce::StringArray names;
    for (size_t i = 0; i < std::min (count, results.size()); ++i)
        names.add (results[i].getScale()->getName());
    return names.joinIntoString (" | ");
}

struct ScaleAnalyserTest : public ::testing::Test
{
    // Clears first, because notes from an earlier call would otherwise be rated along with the new
    // ones. The returned pointer keeps its list alive when the analyser is used again.
    MT::ScaleAnalyser::ResultListPtr analyse (const std::vector<MT::ChordPtr>& chords)
    {
        analyser.clear();
        analyser.setChords (chords);
        analyser.analyseAllScales();
        return analyser.getResults();
    }

    MT::ScaleAnalyser analyser;
};
} // namespace

TEST_F (ScaleAnalyserTest, MajorProgressionRanksItsTonicFirst)
{
    const auto results = analyse ({chord ("C", "maj"), chord ("F", "maj"), chord ("G", "maj")});
    ASSERT_NE (results, nullptr);
    // The number depends on the built-in scales, so an edit to that library can change it without
    // any fault in the ranking.
    EXPECT_EQ (results->size(), 916u);

    // A minor has the same notes, chords and priority, but the first chord is not on its tonic.
    EXPECT_EQ (namesOf (*results, 3), "C Major scale | A Minor scale | G Mixolydian mode");

    const auto& best = results->front();
    // The three triads have nine notes, but C and G each occur twice, which leaves seven distinct
    // ones.
    EXPECT_EQ (best.getNumNotesInScale(), 7);
    EXPECT_EQ (best.getNumFittingChords(), 3);
    EXPECT_EQ (best.getMultiNoteChords(), 3);
    // Of the three chords, C stands on the tonic of C major, G on its fifth, and F on neither.
    EXPECT_EQ (best.getTonicChords(), 1);
    EXPECT_EQ (best.getFifthPositionChords(), 1);
    EXPECT_EQ (best.getTonicNotes(), 1);
    EXPECT_EQ (best.getFifthPositionNotes(), 1);
    EXPECT_TRUE (best.isFirstChordOnTonic());
    EXPECT_FALSE ((*results)[1].isFirstChordOnTonic());

    // The priority-40 modes of the same notes follow: Lydian has a chord on its tonic, Locrian one on its fifth
    // position, and Dorian and Phrygian differ only by their root names.
    std::vector<juce::String> modes;
    for (size_t i = 3; i < 7; ++i)
        modes.push_back ((*results)[i].getScale()->getName());
    EXPECT_EQ (modes,
               (std::vector<juce::String> {"F Lydian mode", "B Locrian mode", "D Dorian mode", "E Phrygian mode"}));

    // Every result shares the one recorded data, holding the distinct notes in first-seen order.
    const auto& recorded = best.getRecordedData();
    for (const auto& result : *results)
        ASSERT_EQ (result.getRecordedData(), recorded);
    ASSERT_EQ (recorded->notes.size(), 7u);
    EXPECT_EQ (recorded->notes[0]->name, "C");
    // The first chord contributes C, E and G, so the root of the second follows at index 3.
    EXPECT_EQ (recorded->notes[3]->name, "F");
    EXPECT_EQ (recorded->chords.size(), 3u);
}

TEST_F (ScaleAnalyserTest, MinorProgressionWithMajorDominantFindsHarmonicMinor)
{
    // E major contains G#, which A natural minor lacks. A harmonic minor, A B C D E F G#, holds
    // all three chords.
    const std::vector<MT::ChordPtr> chords {chord ("A", "min"), chord ("D", "min"), chord ("E", "maj")};
    const auto results = analyse (chords);
    ASSERT_FALSE (results->empty());
    EXPECT_EQ (results->front().getScale(), scaleNamed ("A Harmonic Minor scale"));
    EXPECT_EQ (results->front().getNumFittingChords(), 3);

    // The analyser is cleared and fed again, then runs the shorter analysis, which publishes the
    // single best scale instead of a ranking.
    analyser.clear();
    analyser.setChords (chords);
    analyser.analyseMainScaleFamilies();
    ASSERT_EQ (analyser.getResults()->size(), 1u);
    EXPECT_EQ (analyser.getResults()->front().getScale(), scaleNamed ("A Harmonic Minor scale"));
}

TEST_F (ScaleAnalyserTest, SingleNotePutsScalesOnThatNoteFirstByPriority)
{
    const auto results = analyse ({chordOf ({60})});
    ASSERT_FALSE (results->empty());

    // Counts the unbroken run of scales on C at the head of the list. A scale with another root
    // ends the run, so C scales placed further down would lower the number.
    size_t onC = 0;
    while (onC < results->size() && (*results)[onC].getScale()->getRootNote()->name == "C")
        ++onC;
    EXPECT_EQ (onC, 77u);

    std::vector<int> priorities;
    for (size_t i = 0; i < onC; ++i)
        priorities.push_back ((*results)[i].getScale()->getScaleType()->getPriority());
    // Read from the back, the priorities must not fall, which means that they never rise from
    // front to back. Equal neighbours are allowed.
    EXPECT_TRUE (std::is_sorted (priorities.rbegin(), priorities.rend()));

    // Equal candidates keep the library's order: Major before Minor, Harmonic Major before Harmonic Minor.
    EXPECT_EQ (namesOf (*results, 5),
               "C Major scale | C Minor scale | C Harmonic Major scale | C Harmonic Minor scale | C Mixolydian mode");

    // A one-note chord counts for the notes, never as a chord.
    EXPECT_TRUE (results->front().getFittingChords().empty());
    EXPECT_EQ (results->front().getMultiNoteChords(), 0);
    EXPECT_FALSE (results->front().isFirstChordOnTonic());
}

TEST_F (ScaleAnalyserTest, NothingToAnalysePublishesAnEmptyList)
{
    // Null means that no analysis has been published since the start or the last clear. An
    // analysis that finds nothing to rate publishes an empty list instead, so callers have to
    // handle both.
    EXPECT_EQ (analyser.getResults(), nullptr);

    const auto none = analyse ({});
    ASSERT_NE (none, nullptr);
    EXPECT_TRUE (none->empty());

    // Neither the rest chord nor the null entry gives a note to rate, and the null must not be
    // dereferenced.
    const auto rests = analyse ({MT::ChordsData::getInstance()->getRestChord(), nullptr});
    ASSERT_NE (rests, nullptr);
    EXPECT_TRUE (rests->empty());

    // Runs on the same recorded input, without a clear, and must also publish an empty list rather
    // than leave null.
    analyser.analyseMainScaleFamilies();
    ASSERT_NE (analyser.getResults(), nullptr);
    EXPECT_TRUE (analyser.getResults()->empty());

    analyser.clear();
    EXPECT_EQ (analyser.getResults(), nullptr);
}

TEST_F (ScaleAnalyserTest, NotesCollectOverCallsButChordsAreReplaced)
{
    // There is deliberately no clear between the two calls, since the test is about what the
    // second one keeps and what it replaces.
    analyser.setChords ({chord ("C", "maj")});
    analyser.setChords ({chord ("D", "min")});
    analyser.analyseAllScales();

    const auto results = analyser.getResults();
    ASSERT_FALSE (results->empty());
    const auto& recorded = results->front().getRecordedData();
    EXPECT_EQ (recorded->notes.size(), 6u); // C E G from the first call, D F A from the second
    EXPECT_EQ (recorded->chords.size(), 1u);

    // The earlier list stays readable and unchanged after a new analysis publishes.
    analyser.clear();
    analyser.setNotes ({MT::NotesData::loadBuiltIn().getNoteByName ("F#/Gb")});
    analyser.analyseAllScales();
    EXPECT_NE (analyser.getResults(), results);
    EXPECT_EQ (results->front().getRecordedData()->chords.size(), 1u);
    // The clear also removed the six collected notes. F#/Gb alone is rated now, so a scale on that
    // root comes first.
    EXPECT_EQ (analyser.getResults()->front().getScale()->getRootNote()->name, "F#/Gb");
}

TEST_F (ScaleAnalyserTest, ChordsOutsideTheScaleCountButDoNotFit)
{
    // Kept in a variable because the fitting chords are compared by pointer further down.
    const auto cMajor = chord ("C", "maj");
    const auto results = analyse ({cMajor, chord ("C#/Db", "maj")});
    const auto major =
        std::find_if (results->begin(), results->end(),
                      [] (const MT::AnalyseResult& r) { return r.getScale()->getName() == "C Major scale"; });
    ASSERT_NE (major, results->end());
    EXPECT_EQ (major->getMultiNoteChords(), 2);
    // C# major shares just its F with C major. One common note counts among the notes, but a chord
    // fits when the scale holds all of its notes.
    EXPECT_EQ (major->getNumFittingChords(), 1);
    EXPECT_EQ (major->getNumNotesInScale(), 4); // C E G and F
    EXPECT_EQ (major->getFittingChords(), (std::vector<MT::ChordPtr> {cMajor}));

    juce::StringArray inScale;
    for (const auto& note : major->getNotesInScale())
        inScale.add (note->name);
    // The notes keep the order in which they were recorded, so F follows the first chord. C# and
    // G# are left out.
    EXPECT_EQ (inScale.joinIntoString (" "), "C E G F");
}

TEST_F (ScaleAnalyserTest, RankingIsAStrictOrderOverAllResults)
{
    const auto results = analyse ({chord ("A", "min"), chord ("F", "maj"), chord ("C", "maj"), chord ("G", "7")});
    ASSERT_GT (results->size(), 1u);
    // Asks whether a result belongs before its predecessor. This must be false for each
    // neighbouring pair; two equal neighbours pass as well.
    for (size_t i = 1; i < results->size(); ++i)
        ASSERT_FALSE (MT::AnalyseResult::comesBefore ((*results)[i], (*results)[i - 1])) << i;

    // The same analysis again gives the same order.
    const auto again = analyse ({chord ("A", "min"), chord ("F", "maj"), chord ("C", "maj"), chord ("G", "7")});
    ASSERT_EQ (again->size(), results->size());
    // Compares the scales by pointer at each position, so even results that rate alike must come
    // out in the same order.
    for (size_t i = 0; i < results->size(); ++i)
        ASSERT_EQ ((*again)[i].getScale(), (*results)[i].getScale()) << i;
}

TEST_F (ScaleAnalyserTest, VeryLongNoteListsRankTheSameWay)
{
    // Thousands of notes no longer fit the compact sort keys; the full keys must give the same ranking.
    const auto& notes = MT::NotesData::loadBuiltIn();
    std::vector<MT::ScaleAnalyser::NotePtr> many;
    // Repeats the four pitch classes 0, 4, 7 and 10 in turn, which makes 1250 notes of each.
    for (int i = 0; i < 5000; ++i)
        many.push_back (notes.getNoteByPitchClass (std::array {0, 4, 7, 10}[(size_t) i % 4]));

    analyser.setNotes (many);
    analyser.analyseAllScales();
    const auto results = analyser.getResults();
    ASSERT_GT (results->size(), 1u);
    for (size_t i = 1; i < results->size(); ++i)
        ASSERT_FALSE (MT::AnalyseResult::comesBefore ((*results)[i], (*results)[i - 1])) << i;
    // Notes given through setNotes count with their repeats. A scale without one of the four pitch
    // classes reaches 3750 at most, so the best one must contain all four and count 5000.
    EXPECT_GT (results->front().getNumNotesInScale(), 4095);
}

TEST_F (ScaleAnalyserTest, MainFamiliesGiveTheBestMainFamilyScaleOfTheFullRanking)
{
    // The main-family analysis rates only the candidates that can still win; it must pick exactly the scale the
    // full ranking puts first among the four families, whatever the recorded notes.
    const auto& notes = MT::NotesData::loadBuiltIn();
    const auto note = [&] (int pitchClass) { return notes.getNoteByPitchClass (pitchClass); };
    // These names are matched against the parent scale of a scale's type, so modes belonging to
    // one of the four families take part as well.
    const juce::StringArray mainFamilies {"major", "harmonic major", "harmonic minor", "melodic minor"};

    struct Case
    {
        const char* name;
        std::vector<MT::ChordPtr> chords;
        std::vector<MT::ScaleAnalyser::NotePtr> notes; // used instead of chords when not empty
    };

    // The cases cover input that fits a scale fully, input that fits none, and input with few or
    // repeated notes. In the case with repeats, pitch class 4 accounts for three of the six notes
    // and so weighs three times as much as 0, 8 or 11.
    const Case cases[] {
        {"one triad", {chord ("C", "maj")}, {}},
        {"cadence", {chord ("C", "maj"), chord ("F", "maj"), chord ("G", "7")}, {}},
        {"minor with raised seventh", {chord ("A", "min"), chord ("D", "min"), chord ("E", "7")}, {}},
        {"chords outside every key", {chord ("C", "maj"), chord ("C#/Db", "maj"), chord ("D", "min7")}, {}},
        {"single note", {}, {note (9)}},
        {"repeated note", {}, {note (2), note (2)}},
        {"repeats weigh their pitch class", {}, {note (0), note (4), note (4), note (4), note (8), note (11)}},
        {"an empty entry", {}, {nullptr, note (7)}},
        {"every pitch class",
         {},
         {note (0), note (1), note (2), note (3), note (4), note (5), note (6), note (7), note (8), note (9), note (10),
          note (11)}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        analyser.clear();
        if (c.notes.empty())
            analyser.setChords (c.chords);
        else
            analyser.setNotes (c.notes);

        analyser.analyseAllScales();
        const auto all = analyser.getResults();
        ASSERT_NE (all, nullptr);
        // The full list is sorted from best to worst, so the first scale of a main family is also
        // the best one of the four families.
        const auto expected =
            std::find_if (all->begin(), all->end(),
                          [&] (const MT::AnalyseResult& r)
                          { return mainFamilies.contains (r.getScale()->getScaleType()->getParentScale()); });
        ASSERT_NE (expected, all->end());

        // Works on the input recorded above, without a clear. It publishes a new list, while the
        // pointer held in this test keeps the full one alive, so the iterator found above stays
        // valid.
        analyser.analyseMainScaleFamilies();
        const auto main = analyser.getResults();
        ASSERT_NE (main, nullptr);
        ASSERT_EQ (main->size(), 1u);
        const auto& best = main->front();
        EXPECT_EQ (best.getScale(), expected->getScale())
            << best.getScale()->getName() << " instead of " << expected->getScale()->getName();
        // The right scale could still have been rated with wrong numbers, so the rank keys have to
        // agree too.
        EXPECT_EQ (best.getRankKey(), expected->getRankKey());

        // The published result owns what it points to: it must outlive the analyser's own data.
        EXPECT_GT (best.getScale().use_count(), 0);
        EXPECT_GT (best.getRecordedData().use_count(), 0);
        // Makes the analyser let go of its data. The list held by this test is then what keeps the
        // result alive, and the next check reads the recorded notes through it.
        analyser.clear();
        // setNotes records its input as given, with repeats and null entries, so the case of a
        // null and a G has size 2. Notes taken from chords are recorded once each, so there the
        // size is taken from the full analysis.
        EXPECT_EQ (best.getRecordedData()->notes.size(),
                   c.notes.empty() ? expected->getRecordedData()->notes.size() : c.notes.size());
    }
}
