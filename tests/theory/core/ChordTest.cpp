/*
 * Checks how a chord turns a root, a type or voicing, an octave and an inversion into MIDI notes,
 * and how notes are turned back into a name, root and type. Chords come from the shared library
 * through the fixture, or are built directly from a voicing, with or without a scale. Setters
 * change a chord in place and the getters are read afterwards, which is why the rest chord is
 * changed only as a copy. Expected pitches count C in octave 3 as 60 and move by 12 per octave.
 */
#include "theory/core/Chord.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include "tests/theory/TheoryTestHelpers.h"

#include <gtest/gtest.h>

namespace Quorel::Core::MusicTheory
{
namespace
{
using Testing::join;

class ChordTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, but this reference leads to the library's shared
    // instance, so a change to the library outlasts the test that made it.
    ChordsData& library = *ChordsData::getInstance();

    ChordPtr chord (const char* root, const char* type) const { return library.getChordByName (root, type); }

    // An unrecognised set of notes comes back as null; the placeholder name turns that into a
    // failed comparison instead of a null dereference.
    juce::String nameOf (std::vector<int> midiNotes, bool withBass = true) const
    {
        const auto recognised = library.getChordForMidiNotes (midiNotes);
        return recognised != nullptr ? recognised->getName (withBass) : "<none>";
    }
};

// A positive inversion moves the lowest note up an octave that many times, and a negative one
// moves the highest down. C maj 60 64 67 becomes 64 67 72 at 1 and 55 60 64 at -1; at 3 or -3
// every note has moved once.
TEST_F (ChordTest, InversionsAndOctaves)
{
    struct Case
    {
        const char* root;
        const char* type;
        int octave;
        int inversion;
        const char* midiNotes;
    };

    // The results stay sorted, so in "maj add 9" the raised 60 lands at 72, below the ninth at 74.
    // In the octave chord, 60 and 72, the raised root meets the note already there and a single 72
    // remains.
    static constexpr Case cases[] {
        {"C", "maj", 3, 0, "60 64 67"},          {"C", "maj", 3, 1, "64 67 72"},
        {"C", "maj", 3, 2, "67 72 76"},          {"C", "maj", 3, 3, "72 76 79"},
        {"C", "maj", 3, -1, "55 60 64"},         {"C", "maj", 3, -2, "52 55 60"},
        {"C", "maj", 3, -3, "48 52 55"},         {"C", "maj", 2, 0, "48 52 55"},
        {"D", "maj7", 3, 0, "62 66 69 73"},      {"D", "maj7", 3, 1, "66 69 73 74"},
        {"C", "maj add 9", 3, 0, "60 64 67 74"}, {"C", "maj add 9", 3, 1, "64 67 72 74"},
        {"B", "min", 3, 0, "71 74 78"},          {"C", "octave", 3, 1, "72"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " " + c.type + " octave " + juce::String (c.octave) + " inversion "
                      + juce::String (c.inversion));
        auto built = chord (c.root, c.type);
        ASSERT_NE (built, nullptr);

        // Both values are set for every case, zero inversion included, so no case depends on what
        // an earlier one left on the same root and type.
        built->setOctave (c.octave);
        built->setInversion (c.inversion);
        EXPECT_EQ (join (built->getMidiNotes()), c.midiNotes);
        // The octave reads back as it was set, even when inversion 3 has moved every note 12
        // semitones higher.
        EXPECT_EQ (built->getOctave(), c.octave);
        EXPECT_EQ (built->getInversion(), c.inversion);
    }
}

TEST_F (ChordTest, ChordOfATypeHasOneNotePerDegree)
{
    const auto seventhFlatFive = chord ("C", "7(b5) #11");
    ASSERT_NE (seventhFlatFive, nullptr);

    juce::StringArray names;
    for (const auto& note : seventhFlatFive->getNotes())
        names.add (note->name);

    // The flat fifth is 6 semitones and the sharp eleventh 18, which is 6 again after removing an
    // octave. The note is listed twice because the list follows the degrees and does not merge
    // equal pitch classes.
    EXPECT_EQ (names.joinIntoString (" "), "C E F#/Gb A#/Bb F#/Gb"); // b5 and #11 share a pitch class
    EXPECT_EQ (seventhFlatFive->getVoicing()->name, Voicing::chordName);
    EXPECT_EQ (seventhFlatFive->getRoot(), NotesData::getInstance()->getNoteByName ("C"));
    EXPECT_EQ (seventhFlatFive->getType(), ChordTypeData::getInstance()->getChordTypeByName ("7(b5) #11"));

    const auto ninth = chord ("C", "maj add 9");
    EXPECT_EQ (ninth->getNotes().back()->name, "D"); // a compound degree names its pitch class
}

// The same offsets land differently depending on the voicing's name. "song" and "artist" are
// shifted by the transposition within the octave: 14 leaves 2, so C at 60 becomes 62, and -1 gives
// 59 whatever the root pitch 5 says. "chord" takes its shift from the root pitch, where 14 again
// leaves 2, while "voicing" stays at 60 despite a transposition of 2.
TEST_F (ChordTest, VoicingNamesDecideHowOffsetsArePlaced)
{
    struct Case
    {
        std::vector<int> intervals;
        const char* name;
        int rootPitch;
        int transposition;
        int octave;
        const char* midiNotes;
    };

    const Case cases[] {
        {{4, 7, 12}, "named", 48, 0, 2, "52 55 60"},    {{0, 4, 7}, "song", 0, 14, 3, "62 66 69"},
        {{0, 4, 7}, "artist", 5, -1, 3, "59 63 66"},    {{0, 4, 7}, "voicing", 0, 2, 3, "60 64 67"},
        {{7, 0, 4}, "community", 0, 12, 3, "60 64 67"}, {{0, 4, 7}, "chord", 14, 0, 3, "62 66 69"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Chord fromVoicing (std::make_shared<Voicing> (c.intervals, c.name, c.rootPitch, c.transposition),
                                 c.octave);
        EXPECT_EQ (join (fromVoicing.getMidiNotes()), c.midiNotes);
        // Offsets given out of order, such as 7 0 4, are handed back ascending, so the expected
        // list is sorted before comparing.
        EXPECT_EQ (fromVoicing.getIntervals(),
                   [&c]
                   {
                       auto s = c.intervals;
                       std::sort (s.begin(), s.end());
                       return s;
                   }());
    }
}

TEST_F (ChordTest, RestChordHasNoNotesAnywhere)
{
    // The setters below would otherwise change the library's own rest chord, which other tests
    // also get.
    auto rest = std::make_shared<Chord> (*library.getRestChord());

    for (const auto octave : {-2, 3, 9})
        for (const auto inversion : {-2, 0, 1})
        {
            rest->setOctave (octave);
            rest->setInversion (inversion);
            EXPECT_TRUE (rest->getMidiNotes().empty());
            EXPECT_TRUE (rest->isRest());
            EXPECT_EQ (rest->getName (true), "Rest");
        }

    // A rest has a placeholder root and a type named "Rest" rather than null pointers, so callers
    // can read both without a check.
    EXPECT_EQ (rest->getRoot(), NotesData::getInstance()->getEmptyNote());
    EXPECT_EQ (rest->getType()->name, "Rest");
    EXPECT_EQ (rest->getVoicing()->name, Voicing::restName);
    EXPECT_TRUE (rest->getNotes().empty());
}

TEST_F (ChordTest, NamesComeFromRecognisingTheNotesAgain)
{
    struct Case
    {
        std::vector<int> midiNotes;
        bool withBass;
        const char* name;
    };

    // Notes an octave apart count as one pitch class, so 60 with 74 is a second just like 60 with
    // 62. The two-note chords carry no bass suffix even when their lowest note is not the root: 67
    // with 72 is plain "C 5".
    const Case cases[] {
        {{61}, true, "C#/Db Unison"},
        {{60, 64, 67}, true, "C maj"},
        {{64, 67, 72}, true, "C maj / E"},
        {{64, 67, 72}, false, "C maj"},
        {{60, 62}, true, "C maj second"},
        {{60, 74}, true, "C maj second"},
        {{60, 72}, true, "C octave"},
        {{60, 61}, true, "C min second"},
        {{60, 66}, true, "C tritone"},
        {{65, 68, 73}, true, "C#/Db maj / F"},
        {{68, 73, 77}, true, "C#/Db maj / G#"},
        {{60, 67}, true, "C 5"},
        {{67, 72}, true, "C 5"},
        {{64, 72}, true, "C maj(no5)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (join (c.midiNotes));
        EXPECT_EQ (nameOf (c.midiNotes, c.withBass), c.name);
    }

    // The stored type does not name the chord: the index reads C E G A as "maj add 13".
    const auto sixth = chord ("C", "6");
    EXPECT_EQ (sixth->getType()->name, "6");
    EXPECT_EQ (sixth->getName (true), "C maj add 13");

    auto major = chord ("C", "maj");
    EXPECT_EQ (major->getName (true), "C maj");
    major->setInversion (1);
    EXPECT_EQ (major->getName (true), "C maj / E");
    EXPECT_EQ (major->getName (false), "C maj");
}

TEST_F (ChordTest, NamesInAScaleUseItsSpelling)
{
    const auto& scales = ScalesData::loadBuiltIn();
    const auto dbMajor = scales.getScaleByName ("Db Major scale");
    ASSERT_NE (dbMajor, nullptr);

    // The notes are F, G sharp or A flat, and C sharp or D flat; nothing in the numbers picks a
    // spelling, so the scale has to.
    const auto firstInversion = library.getChordForMidiNotes ({65, 68, 73});
    EXPECT_EQ (firstInversion->getName (dbMajor, true), "Db maj / F");
    EXPECT_EQ (firstInversion->getName (dbMajor, false), "Db maj");

    const auto cMajor = scales.getScaleByName ("C Major scale");
    EXPECT_EQ (firstInversion->getName (cMajor, true), "C# maj / F"); // a root outside the scale reads sharp
}

// Naming works on pitch classes, so it must hold outside 0 to 127. In octave 9 D maj starts at
// 134, and its first inversion has 138 lowest, which is F sharp. In octave -4 E min7 starts at
// -20, which must wrap to pitch class 4 instead of leaving a negative remainder.
TEST_F (ChordTest, NamesOfNotesBeyondTheMidiRange)
{
    auto high = chord ("D", "maj");
    high->setOctave (9);
    ASSERT_GT (high->getMidiNotes().back(), 127);
    EXPECT_EQ (high->getName (true), "D maj");

    high->setInversion (1);
    EXPECT_EQ (high->getName (true), "D maj / F#");

    auto low = chord ("E", "min7");
    low->setOctave (-4);
    ASSERT_LT (low->getMidiNotes().front(), 0);
    EXPECT_EQ (low->getName (false), "E min7");
}

TEST_F (ChordTest, SetVoicingKeepsRootAndType)
{
    auto major = chord ("C", "maj");
    const auto root = major->getRoot();
    const auto type = major->getType();
    const auto notes = major->getNotes();

    // The new voicing leaves out the root, so identity cannot come from its offsets: 16 4 7 sounds
    // as 64 67 76, yet root, type and the list of notes must stay those of C maj.
    major->setVoicing (std::make_shared<Voicing> (std::vector<int> {16, 4, 7}, Voicing::namedName, 48, 0));

    EXPECT_EQ (major->getRoot(), root);
    EXPECT_EQ (major->getType(), type);
    EXPECT_EQ (major->getNotes(), notes);
    EXPECT_EQ (major->getIntervals(), (std::vector<int> {4, 7, 16}));
    EXPECT_EQ (join (major->getMidiNotes()), "64 67 76");
}

TEST_F (ChordTest, CopiesAreIndependentValues)
{
    const auto original = chord ("A", "min7");
    auto copy = std::make_shared<Chord> (*original);

    copy->setOctave (5);
    copy->setInversion (2);

    // A min7 still starts at 69 (60 plus 9) in the default octave after the copy was moved. Type
    // and root are compared as pointers: a copy shares those objects and owns only its placement.
    EXPECT_EQ (join (original->getMidiNotes()), "69 72 76 79");
    EXPECT_NE (copy->getMidiNotes(), original->getMidiNotes());
    EXPECT_EQ (copy->getType(), original->getType());
    EXPECT_EQ (copy->getRoot(), original->getRoot());
}

// Recognition folds offsets into one octave first, so -12 0 2 is a major second. It may also
// choose another root than the one given: 3 4 15 folds to 3 and 4 and is read from D sharp, not
// from C. Notes that fit no type get the type "?" and keep a root.
TEST_F (ChordTest, ChordFromAVoicingIsRecognisedOrGetsADerivedType)
{
    struct Case
    {
        std::vector<int> intervals;
        int rootPitch;
        const char* root;
        const char* type;
    };

    const Case cases[] {
        {{0, 4, 7}, 2, "D", "maj"},  {{0, 5, 7}, 0, "C", "sus4"}, {{-12, 0, 2}, 0, "C", "maj second"},
        {{0, 12}, 0, "C", "unison"}, {{0}, 7, "G", "unison"},     {{7, 12}, 0, "C", "5"},
        {{0, 6}, 0, "C", "tritone"}, {{0, 1, 2, 3}, 0, "C", "?"}, {{3, 4, 15}, 0, "D#/Eb", "min second"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (join (c.intervals));
        const Chord fromVoicing (std::make_shared<Voicing> (c.intervals, Voicing::namedName, c.rootPitch, 0));
        ASSERT_NE (fromVoicing.getRoot(), nullptr);
        EXPECT_EQ (fromVoicing.getRoot()->name, c.root);
        EXPECT_EQ (fromVoicing.getType()->name, c.type);
        // Folding serves recognition only; doubled pitch classes remain as voiced notes, three of
        // them for 3 4 15.
        EXPECT_EQ (fromVoicing.getVoicedNotes().size(), c.intervals.size());
    }

    // A voicing without offsets counts as a rest, so an empty list needs no special handling by
    // the caller.
    const Chord empty (std::make_shared<Voicing> (std::vector<int>(), Voicing::namedName, 0, 0));
    EXPECT_TRUE (empty.isRest());
    EXPECT_EQ (empty.getName (true), "Rest");
}

TEST_F (ChordTest, ScaleVoicingsReadOffsetsAsScaleSteps)
{
    const auto& scales = ScalesData::loadBuiltIn();
    const auto aMinor = scales.getScaleByName ("A Minor scale");
    ASSERT_NE (aMinor, nullptr);

    // Thirds and fifths of the scale: in A minor the steps 0, 4, 7 are A, C and E.
    const Chord triad (*aMinor, std::make_shared<Voicing> (std::vector<int> {0, 4, 7}, "degrees", 0, 0));
    EXPECT_EQ (triad.getRoot()->name, "A");
    EXPECT_EQ (triad.getType()->name, "min");
    // These are C, E and A, so the root is the highest note here; the chord is still read as A
    // minor and not from its lowest note.
    EXPECT_EQ (join (triad.getMidiNotes()), "60 64 69");

    // Absolute voicings ignore the scale.
    const Chord song (*aMinor, std::make_shared<Voicing> (std::vector<int> {0, 4, 7}, Voicing::songName, 0, 2));
    EXPECT_EQ (song.getRoot()->name, "D");
    // D maj needs F sharp, which A minor lacks, so a result of "maj" shows that the offsets were
    // not fitted to the scale.
    EXPECT_EQ (song.getType()->name, "maj");
}

TEST (Chord, ReadIntervalsElement)
{
    const auto read = [] (const char* xml)
    {
        const auto element = juce::parseXML (xml);
        return element != nullptr ? join (readIntervalsElement (*element)) : juce::String ("<bad xml>");
    };

    EXPECT_EQ (read (R"(<INTERVALS note0="0" note1="4" note2="7"/>)"), "0 4 7");
    // Text that is not a number reads as 0 and keeps its place in the list.
    EXPECT_EQ (read (R"(<intervals note0="-12" note1="x" note2="3"/>)"), "-12 0 3");
    // A missing note0 is filled with 0 before note1, and an attribute of another name adds no
    // value of its own. The tag matches in either case, but another tag gives an empty list.
    EXPECT_EQ (read (R"(<INTERVALS note1="4" other="9"/>)"), "0 4");
    EXPECT_EQ (read (R"(<INTERVALS/>)"), "");
    EXPECT_EQ (read (R"(<VOICINGS note0="1"/>)"), "");
}

} // namespace
} // namespace Quorel::Core::MusicTheory
