/*
 * Checks chord lookup by name, symbol, played MIDI notes and voicing against the shared note and
 * chord-type tables. Most expectations are text, with MIDI notes joined by spaces or a root name
 * followed by a type name, so that a failure shows musical values. Notes, types and some chords
 * are compared by pointer instead, which checks whether an object is shared or copied. The order
 * of the played notes matters to recognition, so tests sort a copy, or sort only after the call.
 */
#include "theory/core/ChordsData.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/NotesData.h"

#include "tests/theory/TheoryTestHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace Quorel::Core::MusicTheory
{
namespace
{
using Testing::join;

class ChordsDataTest : public ::testing::Test
{
protected:
    // These bind to the same singletons in each test, so a lookup that let its caller alter
    // library data would also disturb the tests that run later.
    const ChordsData& library = *ChordsData::getInstance();
    const NotesData& notes = *NotesData::getInstance();

    // Accepts the full name or a single spelling: "C#/Db", "C#" and "Db" must all give the same
    // pointer, because roots are compared by address.
    NotesData::NotePtr note (const char* name) const { return notes.getNoteByName (name); }
};

// The chords of a root follow the order of the type table, so index i means the same type in both
// lists.
TEST_F (ChordsDataTest, LibraryHoldsEveryTypeOnEveryRoot)
{
    const auto& types = ChordTypeData::getInstance()->getChordTypes();
    ASSERT_EQ (library.getRootIndex().size(), 12u);

    for (const auto& root : notes.getNotes())
    {
        SCOPED_TRACE (root->name);
        const auto chords = library.getChordsByRootNote (root);
        // This has to stop the test on failure, since the loop below indexes types with positions
        // taken from chords.
        ASSERT_EQ (chords.size(), types.size());

        for (size_t i = 0; i < chords.size(); ++i)
        {
            EXPECT_EQ (chords[i]->getRoot(), root);
            EXPECT_EQ (chords[i]->getType(), types[i]);
            // Library chords sit in octave 3, where C is MIDI note 60.
            EXPECT_EQ (chords[i]->getOctave(), 3);
        }
    }

    // The empty note is the root of the rest chord but not one of the 12 indexed roots. It gives
    // an empty list, and so does null.
    EXPECT_TRUE (library.getChordsByRootNote (notes.getEmptyNote()).empty());
    EXPECT_TRUE (library.getChordsByRootNote (nullptr).empty());
}

TEST_F (ChordsDataTest, LookupsByNameAndSymbol)
{
    struct Case
    {
        const char* root;
        const char* type;
        const char* midiNotes; // nullptr: no chord
    };

    // Interval names ignore case while chord type names do not: "Maj Third" is found, "Maj" is
    // not. Roots are case-sensitive too. A second is voiced an octave wider, so "MIN SECOND" on C
    // is 60 and 60 + 13 = 73, while "octave" yields the single note 60. The rest type cannot be
    // reached by name.
    static constexpr Case cases[] {
        {"C", "maj", "60 64 67"},
        {"C#/Db", "min7", "61 64 68 71"},
        {"Db", "min7", "61 64 68 71"},
        {"C#", "min7", "61 64 68 71"},
        {"C", "Maj Third", "60 64"},
        {"C", "MIN SECOND", "60 73"},
        {"C", "octave", "60"},
        {"G", "fifth", "67 74"},
        {"H", "maj", nullptr},
        {"C", "?", nullptr},
        {"C", "", nullptr},
        {"C", "Maj", nullptr},
        {"c", "maj", nullptr},
        {"Cb", "maj", nullptr},
        {"C", "Rest", nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " / " + c.type);
        const auto found = library.getChordByName (c.root, c.type);

        if (c.midiNotes == nullptr)
        {
            EXPECT_EQ (found, nullptr);
            continue;
        }

        ASSERT_NE (found, nullptr);
        EXPECT_EQ (join (found->getMidiNotes()), c.midiNotes);
        // A chord asked for as "Db" has the same root object as one asked for as "C#/Db".
        EXPECT_EQ (found->getRoot(), note (c.root));
    }

    // The type keeps its name from the table, whatever case the caller used.
    EXPECT_EQ (library.getChordByName ("C", "Maj Third")->getType()->name, "maj third");

    // A symbol is a root, a space and a type. The type may itself contain a space, as in "E maj
    // third", so only the first space separates the two. Without a space, "Cmaj" gives null.
    EXPECT_EQ (join (library.getChordBySymbol ("C maj")->getMidiNotes()), "60 64 67");
    EXPECT_EQ (library.getChordBySymbol ("C#/Db min7(b5)")->getType()->name, "min7(b5)");
    EXPECT_EQ (library.getChordBySymbol ("Db sus2")->getRoot(), note ("C#"));
    EXPECT_EQ (library.getChordBySymbol ("E maj third")->getType()->name, "maj third");
    EXPECT_EQ (library.getChordBySymbol ("C"), nullptr);
    EXPECT_EQ (library.getChordBySymbol (""), nullptr);
    EXPECT_EQ (library.getChordBySymbol ("Cmaj"), nullptr);
}

// Chords can be modified, so each lookup has to return a new object. The type is still shared
// between the copies, which is why it is compared by pointer.
TEST_F (ChordsDataTest, LookupsHandOutIndependentCopies)
{
    const auto first = library.getChordByName ("C", "maj7");
    const auto second = library.getChordByName ("C", "maj7");

    ASSERT_NE (first, second);
    EXPECT_EQ (first->getMidiNotes(), second->getMidiNotes());
    EXPECT_EQ (first->getType(), second->getType());

    // Had the library handed out its own chord, the new octave and inversion would change the
    // notes found by the two lookups below.
    first->setOctave (6);
    first->setInversion (2);
    EXPECT_EQ (join (library.getChordByName ("C", "maj7")->getMidiNotes()), "60 64 67 71");
    EXPECT_EQ (join (library.getChordBySymbol ("C maj7")->getMidiNotes()), "60 64 67 71");
}

// Unlike lookups by name, empty input returns the same object each time, so a change made to it
// would be seen by every holder.
TEST_F (ChordsDataTest, EmptyNotesGiveTheSharedRestChord)
{
    const auto rest = library.getChordForMidiNotes ({});
    EXPECT_EQ (rest, library.getRestChord());
    EXPECT_EQ (library.getChordForMidiNotes ({}), rest);
    EXPECT_EQ (rest->getRoot(), notes.getEmptyNote());
    EXPECT_EQ (rest->getType(), ChordTypeData::getInstance()->getRestChordType());
    EXPECT_EQ (rest->getOctave(), 3);
    EXPECT_TRUE (rest->getMidiNotes().empty());
}

TEST_F (ChordsDataTest, Recognition)
{
    struct Case
    {
        std::vector<int> midiNotes;
        const char* chord;       // recognised root and type
        const char* displayName; // getName with the bass, which recognises the ascending notes again
        // For chords this follows the lowest note as note / 12 - 2: 57 gives 4 - 2 = 2, and 0
        // gives -2. Interval results stay at 3, so {48, 60} expects 3 although 48 / 12 - 2 is 2.
        int octave;
    };

    const Case cases[] {
        // Plain chords, inversions and octaves.
        {{60, 64, 67}, "C maj", "C maj", 3},
        {{64, 67, 72}, "C maj", "C maj / E", 3},
        {{67, 72, 76}, "C maj", "C maj / G", 3},
        {{48, 52, 55, 60, 64}, "C maj", "C maj", 2},
        {{67, 60, 64}, "C maj", "C maj", 3}, // the G "6(sus4)" reading loses to the plain triad
        {{60, 60, 64, 67}, "C maj", "C maj", 3},
        // The first note given is the preferred root.
        {{60, 64, 67, 69}, "C maj add 13", "C maj add 13", 3},
        {{57, 60, 64, 67}, "A min7", "A min7", 2},
        {{60, 64, 67, 57}, "C maj add 13", "A min7", 2},
        // A missing fifth is added.
        {{60, 64, 70}, "C 7", "C 7", 3},
        {{62, 67, 72}, "D 7(sus4)", "D 7(sus4)", 3},
        {{60, 65, 67}, "C sus4", "C sus4", 3},
        {{60, 63, 66, 69}, "C dim7", "C dim7", 3},
        {{0, 127}, "C 5", "C 5", -2},
        // Intervals and octaves.
        {{60}, "C unison", "C Unison", 3},
        {{60, 62}, "C maj second", "C maj second", 3},
        {{48, 60}, "C octave", "C octave", 3},
        {{48, 60, 62}, "C maj second", "C maj second", 3},
        {{48, 60, 72}, "C octave", "C octave", 3},
        {{60, 71}, "C maj seventh", "C maj seventh", 3},
        // Triads with added tensions, and what nothing names.
        {{60, 61, 62, 64, 67}, "C maj b9 9", "C maj b9 9", 3},
        {{60, 63, 67, 70, 71}, "C min b7 7", "C min b7 7", 3},
        {{64, 60, 61, 62, 67}, "C ?", "C maj b9 9", 3}, // the triad must stand on the preferred root
        {{60, 61, 62, 63}, "C ?", "C ?", 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (join (c.midiNotes));
        const auto chord = library.getChordForMidiNotes (c.midiNotes);
        ASSERT_NE (chord, nullptr);

        // The input stays untouched because its first note is the preferred root. The chord
        // returns its notes in ascending order with duplicates kept, so {60, 60, 64, 67} comes
        // back with all four notes.
        auto sorted = c.midiNotes;
        std::sort (sorted.begin(), sorted.end());

        EXPECT_EQ (chord->getRoot()->name + " " + chord->getType()->name, c.chord);
        // For {60, 64, 67, 57} the chord is read from C, the first note given, but its name is
        // read from the sorted notes, where A comes first, hence "A min7".
        EXPECT_EQ (chord->getName (true), c.displayName);
        EXPECT_EQ (chord->getMidiNotes(), sorted);
        EXPECT_EQ (chord->getOctave(), c.octave);
        EXPECT_EQ (chord->getVoicing()->name, Voicing::namedName);
    }
}

TEST_F (ChordsDataTest, RecognisedChordIsVoicedAboveTheCBelowTheBass)
{
    const auto chord = library.getChordForMidiNotes ({64, 67, 72});
    ASSERT_NE (chord, nullptr);

    EXPECT_EQ (chord->getRoot(), note ("C"));
    EXPECT_EQ (chord->getType()->name, "maj");
    EXPECT_EQ (chord->getOctave(), 3);
    // Intervals are distances from the C at 60, not from the bass at 64: 64 - 60 = 4, 67 - 60 = 7
    // and 72 - 60 = 12.
    EXPECT_EQ (chord->getVoicing()->rootPitch, 60);
    EXPECT_EQ (chord->getVoicing()->intervals, (std::vector<int> {4, 7, 12}));

    // Notes that match nothing still give a chord, rooted here on the first note, with a type
    // marked as unknown. Callers therefore cannot use null to detect an unnamed chord.
    const auto unmatched = library.getChordForMidiNotes ({60, 61, 62, 63});
    EXPECT_TRUE (unmatched->getType()->isUnknown);
    EXPECT_EQ (unmatched->getRoot(), note ("C"));
    EXPECT_EQ (unmatched->getType()->index, ChordType::derivedIndex);

    const auto tensions = library.getChordForMidiNotes ({60, 61, 62, 64, 67});
    EXPECT_EQ (tensions->getType()->name, "maj b9 9");
    // The formula writes D as 2 although the name calls it 9, and it puts b9 last, so its order is
    // not the order of pitch.
    EXPECT_EQ (tensions->getType()->formula.joinIntoString (" "), "1 2 3 5 b9");
}

// Valid notes run from 0 to 127, and a single note outside that range rejects the whole set, as
// {60, 64, 200} shows. For -13 the C++ remainder by 12 is -1, which is no pitch class.
TEST_F (ChordsDataTest, NotesOutsideTheMidiRangeGiveNothing)
{
    for (const auto& midiNotes : {std::vector<int> {-1}, {128}, {60, 64, 200}, {-13, 60}})
        EXPECT_EQ (library.getChordForMidiNotes (midiNotes), nullptr) << join (midiNotes);
}

TEST_F (ChordsDataTest, AnyNoteSetIsNamedAndVoicedOnItsNotes)
{
    // The fixed seed makes a failure repeatable with the same standard library. Sizes start at 1,
    // so the rest chord is never drawn, and a set may hold the same note twice.
    std::mt19937 random (99);
    std::uniform_int_distribution<int> size (1, 8), midiNote (0, 127);

    for (int i = 0; i < 2000; ++i)
    {
        std::vector<int> played ((size_t) size (random));
        for (auto& n : played)
            n = midiNote (random);

        const auto chord = library.getChordForMidiNotes (played);
        ASSERT_NE (chord, nullptr) << join (played);

        // Sorting waits until after recognition, so that the preferred root is a random note and
        // not always the lowest.
        std::sort (played.begin(), played.end());
        ASSERT_EQ (chord->getMidiNotes(), played);
        ASSERT_TRUE (chord->getName (true).isNotEmpty()) << join (played);
    }
}

// Intervals count from rootPitch, so {0, 4, 7} on 2 is D, F# and A. A voicing that nothing names
// gives null here, whereas recognition from MIDI notes returns a chord of unknown type.
TEST_F (ChordsDataTest, VoicingRecognition)
{
    struct Case
    {
        std::vector<int> intervals;
        int rootPitch;
        const char* expected; // "root type", or "" for none
    };

    const Case cases[] {
        {{0, 4, 7}, 2, "D maj"},
        {{0, 5, 7}, 0, "C sus4"},
        {{7, 12, 16}, 0, "C maj"},
        {{4, 7, 12}, 0, "C maj"},
        {{0, 4, 7, 9}, 0, "C maj add 13"},
        {{9, 12, 16, 19}, 0, "A min7"},
        {{0, 1, 2}, 0, ""},
        {{}, 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (join (c.intervals));
        const auto found =
            library.getChordForVoicing (std::make_shared<Voicing> (c.intervals, Voicing::namedName, c.rootPitch, 0));
        EXPECT_EQ (found == nullptr ? juce::String() : found->getRoot()->name + " " + found->getType()->name,
                   c.expected);

        if (found != nullptr)
        {
            // The octave stays at 3 and does not follow rootPitch, which is 0 in most rows.
            EXPECT_EQ (found->getOctave(), 3);
            EXPECT_EQ (found->getVoicing()->name, Voicing::chordName);
        }
    }

    EXPECT_EQ (library.getChordForVoicing (nullptr), nullptr);
}

TEST_F (ChordsDataTest, CandidatesAndTheTriadTest)
{
    // The repeated C adds no second candidate. Counted from G, C is 5 and E is 9 semitones up,
    // which reads as 6(sus4). E names no chord of these notes and is left out.
    const auto candidates = library.getCandidateChords ({note ("C"), note ("E"), note ("G"), note ("C")});
    ASSERT_EQ (candidates.size(), 2u);
    EXPECT_EQ (candidates[0]->getRoot(), note ("C"));
    EXPECT_EQ (candidates[0]->getType()->name, "maj");
    EXPECT_EQ (candidates[1]->getRoot(), note ("G"));
    EXPECT_EQ (candidates[1]->getType()->name, "6(sus4)");

    // The test ignores the order of the notes but needs exactly three of them. A suspended fourth,
    // a raised fifth or an added seventh makes it fail.
    EXPECT_TRUE (ChordsData::isMajorOrMinorTriad ({note ("C"), note ("E"), note ("G")}));
    EXPECT_TRUE (ChordsData::isMajorOrMinorTriad ({note ("G"), note ("E"), note ("C")}));
    EXPECT_TRUE (ChordsData::isMajorOrMinorTriad ({note ("A"), note ("C"), note ("E")}));
    EXPECT_FALSE (ChordsData::isMajorOrMinorTriad ({note ("C"), note ("F"), note ("G")}));
    EXPECT_FALSE (ChordsData::isMajorOrMinorTriad ({note ("C"), note ("E"), note ("G#/Ab")}));
    EXPECT_FALSE (ChordsData::isMajorOrMinorTriad ({note ("C"), note ("E"), note ("G"), note ("B")}));
    EXPECT_TRUE (library.getCandidateChords ({}).empty());
}

TEST_F (ChordsDataTest, RecognitionFromManyThreadsAgreesWithOneThread)
{
    // The inputs cover plain chords, added tensions, an interval and an unnamed set, so the
    // threads go through different recognition results.
    const std::vector<std::vector<int>> inputs {
        {60, 64, 67}, {61, 65, 68, 71}, {60, 61, 62, 64, 67}, {57, 60, 64, 67},
        {62, 67, 72}, {60, 62},         {60, 61, 62, 63},
    };

    // Filled before any thread starts and only read afterwards, so the threads need no lock for
    // it.
    std::vector<juce::String> expected;
    for (const auto& input : inputs)
        expected.push_back (library.getChordForMidiNotes (input)->getName (true));

    std::atomic<int> mismatches {0};
    std::vector<std::thread> threads;

    // The thread number is captured by value because the loop changes t while earlier threads run.
    // The rest is captured by reference and outlives the threads, which are joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int round = 0; round < 300; ++round)
                {
                    // The offset by t makes the threads start on different inputs: in round 0 they
                    // take entries 0, 1, 2 and 3.
                    const auto i = (size_t) (round + t) % inputs.size();
                    if (library.getChordForMidiNotes (inputs[i])->getName (true) != expected[i])
                        ++mismatches;

                    // Other spellings and interval names are looked up, never added.
                    if (library.getChordByName ("Db", "maj7") == nullptr
                        || library.getChordByName ("F#", "Maj Sixth") == nullptr)
                        ++mismatches;
                }
            });

    // Joining must come before the count is read and before the captured locals go away.
    // Destroying a thread that is still joinable would end the program.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}

TEST_F (ChordsDataTest, EqualDistanceToThePreferredRootGoesToTheEarlierCandidate)
{
    // E is played first, so it is preferred, but names no chord of these notes; C and G#/Ab lie 4 semitones
    // from it, A#/Bb 6.
    const auto candidates = library.getCandidateChords ({note ("C"), note ("E"), note ("G#/Ab"), note ("A#/Bb")});
    ASSERT_EQ (candidates.size(), 3u);
    EXPECT_EQ (candidates[0]->getRoot(), note ("C"));
    EXPECT_EQ (candidates[1]->getRoot(), note ("G#/Ab"));
    EXPECT_EQ (candidates[2]->getRoot(), note ("A#/Bb"));

    // With E first, C and G#/Ab tie at 4 semitones, so C wins as the earlier candidate. From C the
    // notes lie 0, 4, 8 and 10 semitones up, which is 7(#5).
    const auto chord = library.getChordForMidiNotes ({64, 60, 68, 70});
    ASSERT_NE (chord, nullptr);
    EXPECT_EQ (chord->getRoot()->name + " " + chord->getType()->name, "C 7(#5)");
    EXPECT_EQ (chord->getMidiNotes(), (std::vector<int> {60, 64, 68, 70}));
}

} // namespace
} // namespace Quorel::Core::MusicTheory
