/*
 * Checks the rows that replace a scale's chords with related ones or with other voicings of the
 * same chords: parallel, dominant and subdominant substitutes, mirrored chords, drop voicings,
 * inversions and open voicings. Where the chord name matters, rows are compared as text; where the
 * voicing matters, as MIDI notes; where only the harmony counts, as sets of pitch classes. Most
 * expected values are for C major, and the builders that can be handed no scale must return an
 * empty row.
 */
#include "state/rows/SubstitutionRows.h"

#include "tests/state/rows/RowText.h"

#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <set>

namespace Quorel::State
{
namespace
{
using Testing::notesText;
using Testing::rowText;
using Testing::scale;

// Two ways to treat a degree without a result: the parallel row keeps an empty entry, so it still
// has seven positions, while the substitute rows leave the degree out and have six. B is skipped
// for dominants because its fifth, F#, is not in C major, and F for subdominants because its
// fourth, B flat, is not.
TEST (SubstitutionRowsTest, RowsOfCMajor)
{
    struct Row
    {
        const char* name;
        SubstitutionRows::ChordList chords;
        const char* expected;
    };
    const auto cMajor = scale ("C Major scale");
    const Row rows[] = {
        {"parallel leaves the diminished triad empty", SubstitutionRows::getParallelChords (cMajor, 3),
         "C min@3, D maj@3, E maj@3, F min@3, G min@3, A maj@3, -"},
        {"dominant substitutes skip B", SubstitutionRows::getDominantSubstitutes (cMajor, 3),
         "G maj@3, A min@3, B dim@3, C maj@4, D min@4, E min@4"},
        {"subdominant substitutes skip F", SubstitutionRows::getSubdominantSubstitutes (cMajor, 3),
         "F maj@3, G maj@3, A min@3, C maj@4, D min@4, E min@4"},
        {"no scale", SubstitutionRows::getParallelChords (nullptr, 3), ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (rowText (row.chords), row.expected);
    }
}

/** The chord's pitch classes, ascending. */
std::set<int> pitchClassesOf (const SubstitutionRows::ChordPtr& chord)
{
    // Taking the note modulo 12 drops the octave and the set merges doubled notes, so inversion,
    // register and doublings play no part in the comparison.
    std::set<int> pitchClasses;
    for (const auto note : chord->getMidiNotes())
        pitchClasses.insert (note % 12);
    return pitchClasses;
}

// A pitch class p goes to (7 - p) modulo 12: D, 2, goes to 5, and B, 11, goes to -4, which is 8.
// Chord 0 stacks the partners of C, E and G, that is 7, 3 and 0, which is why it reads as C minor.
TEST (SubstitutionRowsTest, NegativeHarmonyMirrorsAcrossTheRootAndFifth)
{
    // The partners of C D E F G A B are G F Eb D C Bb Ab; chord i stacks partners i, i + 2 and i + 4.
    const std::vector<std::set<int>> expected {{7, 3, 0}, {5, 2, 10}, {3, 0, 8}, {2, 10, 7},
                                               {0, 8, 5}, {10, 7, 3}, {8, 5, 2}};
    const auto chords = SubstitutionRows::getNegativeHarmonyChords (scale ("C Major scale"), 3);
    ASSERT_EQ (chords.size(), expected.size());
    for (size_t i = 0; i < chords.size(); ++i)
    {
        EXPECT_EQ (pitchClassesOf (chords[i]), expected[i]) << i;
        EXPECT_EQ (chords[i]->getOctave(), 3);
    }
    EXPECT_EQ (Testing::chordText (chords[0]), "C min@3");
    EXPECT_TRUE (SubstitutionRows::getNegativeHarmonyChords (nullptr, 3).empty());
}

TEST (SubstitutionRowsTest, NegativeHarmonyOnFiveNotesCountsCyclically)
{
    const auto pentatonic = scale ("C Major Pentatonic scale");
    // The partner table below has five entries and is indexed modulo 5, so another note count
    // would make the expected sets wrong.
    ASSERT_EQ (pentatonic->getNumNotes(), 5);
    const auto chords = SubstitutionRows::getNegativeHarmonyChords (pentatonic, 3);
    ASSERT_EQ (chords.size(), 5u) << rowText (chords);
    // C D E G A mirror to G F Eb C Bb.
    const std::vector<int> partners {7, 5, 3, 0, 10};
    // The stack wraps past the end: chord 3 takes partners 3, 0 and 2, which are 0, 7 and 3.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (pitchClassesOf (chords[i]),
                   (std::set<int> {partners[i], partners[(i + 2) % 5], partners[(i + 4) % 5]}));
}

// Voices are counted from the top and a dropped one moves down 12. For 60 64 67 71 with drop 2 and
// 4, 67 becomes 55 and 60 becomes 48, and the result is sorted again: 48 55 64 71.
TEST (SubstitutionRowsTest, DropVoicings)
{
    struct Row
    {
        const char* name;
        std::vector<int> notes;
        bool second, third, fourth;
        const char* expected;
    };
    const Row rows[] = {
        {"drop 2 of a triad", {60, 64, 67}, true, false, false, "52 60 67"},
        {"drop 2 and 3 of a triad", {48, 52, 55}, true, true, false, "36 40 55"},
        {"drop 4 of a triad has no fourth note", {60, 64, 67}, false, false, true, "60 64 67"},
        {"drop 2 and 4 of a seventh", {60, 64, 67, 71}, true, false, true, "48 55 64 71"},
    };
    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto dropped = SubstitutionRows::makeDropVoicing (library.getChordForMidiNotes (row.notes), row.second,
                                                                row.third, row.fourth);
        ASSERT_NE (dropped, nullptr);
        EXPECT_EQ (notesText (dropped->getMidiNotes()), row.expected);
    }
    // 6 would fall to -6 and 2 to -10. One note below 0 makes the whole result null; the chord is
    // not returned with fewer notes.
    EXPECT_EQ (SubstitutionRows::makeDropVoicing (library.getChordForMidiNotes ({2, 6, 9}), true, true, false), nullptr)
        << "below the MIDI range";
}

TEST (SubstitutionRowsTest, InvertedChords)
{
    const auto cMajor = scale ("C Major scale");
    struct Row
    {
        unsigned int kind;
        const char* firstChordNotes;
    };
    // All rows start from the C major triad 60 64 67. The first inversion lifts 60 to 72, the
    // second lifts 64 to 76 as well. Kind 7 is none of the named kinds and leaves the triad as it
    // is.
    const Row rows[] = {{SubstitutionRows::firstInversion, "64 67 72"},
                        {SubstitutionRows::secondInversion, "67 72 76"},
                        {SubstitutionRows::drop2, "52 60 67"},
                        {SubstitutionRows::drop2And3, "48 52 67"},
                        {7, "60 64 67"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        const auto chords = SubstitutionRows::getInvertedChords (cMajor, row.kind, 3);
        ASSERT_EQ (chords.size(), 7u);
        ASSERT_NE (chords[0], nullptr);
        // The root stays C even where another note is lowest.
        EXPECT_EQ (chords[0]->getRoot()->name, "C");
        EXPECT_EQ (notesText (chords[0]->getMidiNotes()), row.firstChordNotes);
    }
}

TEST (SubstitutionRowsTest, OpenVoicings)
{
    const auto cMajor = scale ("C Major scale");
    // 7 and 11 lie just outside the colours 8 to 10 used below, so both edges of the range are
    // tested.
    for (const int colour : {7, 11})
        EXPECT_TRUE (SubstitutionRows::getOpenVoicedChords (cMajor, colour, 2).empty()) << colour;
    EXPECT_TRUE (SubstitutionRows::getOpenVoicedChords (nullptr, 8, 2).empty());

    for (const int colour : {8, 9, 10})
    {
        SCOPED_TRACE (colour);
        const auto low = SubstitutionRows::getOpenVoicedChords (cMajor, colour, 2);
        const auto high = SubstitutionRows::getOpenVoicedChords (cMajor, colour, 3);
        ASSERT_EQ (low.size(), 7u) << rowText (low);
        ASSERT_EQ (high.size(), 7u);
        const auto triads = cMajor->getTriads (2);
        for (size_t i = 0; i < low.size(); ++i)
        {
            // Each open chord stands at the position of the plain triad with the same root, so the
            // row can be read against the scale's degrees.
            EXPECT_EQ (low[i]->getRoot(), triads[i]->getRoot());
            auto raised = low[i]->getMidiNotes();
            for (auto& note : raised)
                note += 12;
            // Comparing whole note lists also requires the same number of notes in the same order,
            // so the voicing may not depend on the octave.
            EXPECT_EQ (high[i]->getMidiNotes(), raised) << "an octave moves every note by 12";
        }
    }
}

} // namespace
} // namespace Quorel::State
