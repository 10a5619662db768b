/*
 * Checks the rows of chords borrowed from or aimed at other degrees and scales: secondary
 * dominants and supertonics, the chords of a destination scale, chords on one degree, chords moved
 * between scales and stored chord sets. Most results are compared as text with octaves, where an
 * empty string means an empty list, since a null entry would show as "-". The remaining tests
 * guard rules a text cannot show, such as shared chords staying unchanged and positions being
 * kept.
 */
#include "state/rows/SecondaryChordRows.h"

#include "tests/state/rows/RowText.h"

#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{
using Testing::rowText;
using Testing::scale;

// Octaves follow the root as it climbs past C. In C major with octave 3, C + 7 = 7 gives G 7@3,
// but F + 7 = 12 gives C 7@4. A minor starts at 9, so 9 + 7 = 16 gives E min7@4, and its last note
// G, at 19, gives 26, which is D min7@5.
TEST (SecondaryChordRowsTest, Rows)
{
    struct Row
    {
        const char* name;
        SecondaryChordRows::ChordList chords;
        const char* expected;
    };
    const auto cMajor = scale ("C Major scale");
    const auto gMajor = scale ("G Major scale");
    // The chord lists are built while this table is initialised, before a row name is traced, so a
    // crash in a builder is not labelled with its row.
    const Row rows[] = {
        {"dominants of C major", SecondaryChordRows::getSecondaryDominants (cMajor, 3),
         "G 7@3, A 7@3, B 7@3, C 7@4, D 7@4, E 7@4, F# 7@4"},
        {"minor keys take the minor fifth chord",
         SecondaryChordRows::getSecondaryDominants (scale ("A Minor scale"), 3),
         "E min7@4, F# min7@4, G min7@4, A min7@4, B min7@4, C min7@5, D min7@5"},
        {"supertonic triads of G major", SecondaryChordRows::getSecondarySupertonics (gMajor, 3, 3),
         "A min@3, B min@3, C# min@4, D min@4, E min@4, F# min@4, G# min@4"},
        {"destination C to G is built lower", SecondaryChordRows::getDestinationScaleChords (cMajor, gMajor, 3, 3),
         "G maj@2, A min@2, B min@2, C maj@3, D maj@3, E min@3, F# dim@3"},
        {"destination G to C is built higher", SecondaryChordRows::getDestinationScaleChords (gMajor, cMajor, 3, 3),
         "C maj@4, D min@4, E min@4, F maj@4, G maj@4, A min@4, B dim@4"},
        {"degree -1", SecondaryChordRows::getDegreeChords (cMajor, -1, 3), ""},
        {"degree 7 of a seven-note scale", SecondaryChordRows::getDegreeChords (cMajor, 7, 3), ""},
        {"no scale", SecondaryChordRows::getSecondaryDominants (nullptr, 3), ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (rowText (row.chords), row.expected);
    }
}

TEST (SecondaryChordRowsTest, DegreeChordsAreCopiesOnTheDegree)
{
    const auto cMajor = scale ("C Major scale");
    // Degrees count from 0, so 4 is G in C major. Octave 1 is chosen to differ from the octave of
    // the scale's own chords, which the last loop relies on.
    const auto chords = SecondaryChordRows::getDegreeChords (cMajor, 4, 1);
    ASSERT_FALSE (chords.empty());
    for (const auto& chord : chords)
    {
        EXPECT_EQ (chord->getRoot()->name, "G");
        EXPECT_EQ (chord->getOctave(), 1);
        EXPECT_TRUE (cMajor->containsChord (*chord));
    }
    // Had the octave been set on the scale's own chord objects instead of on copies, it would show
    // up here as 1.
    for (const auto& cached : cMajor->getDiatonicChordsForRoot (cMajor->getNote (4)))
        EXPECT_NE (cached->getOctave(), 1) << "the scale's cache keeps its octave";
}

TEST (SecondaryChordRowsTest, MoveChordsToScaleKeepsPositions)
{
    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    // Four kinds of entry: a chord on the first degree, a null entry, a chord without notes and a
    // chord on the fifth degree.
    const SecondaryChordRows::ChordList chords {library.getChordForMidiNotes ({60, 64, 67}), nullptr,
                                                library.getChordForMidiNotes ({}),
                                                library.getChordForMidiNotes ({67, 71, 74})};
    const auto moved = SecondaryChordRows::moveChordsToScale (chords, scale ("C Major scale"), scale ("A Minor scale"));
    ASSERT_EQ (moved.size(), 4u);
    // C is the first note of C major and A the first of A minor, so C maj becomes A min; G, the
    // fifth, becomes E. Cutting the text to five characters leaves the octave out of the
    // comparison.
    EXPECT_EQ (Testing::chordText (moved[0]).substr (0, 5), "A min");
    EXPECT_EQ (moved[1], nullptr);
    EXPECT_EQ (moved[2], library.getRestChord()) << "a chord without notes becomes the rest chord";
    EXPECT_EQ (Testing::chordText (moved[3]).substr (0, 5), "E min");

    // A missing scale gives an empty list, not four empty entries.
    EXPECT_TRUE (SecondaryChordRows::moveChordsToScale (chords, nullptr, scale ("A Minor scale")).empty());
}

TEST (SecondaryChordRowsTest, ChordSetForScale)
{
    const auto library = Core::Data::DataLibrary::createWithBuiltInContent ({}, {});
    const auto stored = library->getVoicingChordSet (2);
    ASSERT_NE (stored, nullptr);

    // Without a scale the set comes back as stored. The last argument 2 corresponds to
    // createChords (3) below, so the two calls count octaves one apart.
    const auto asStored = SecondaryChordRows::getChordSetForScale (*library, nullptr, 2, 2);
    EXPECT_EQ (asStored.name, stored->name.toStdString());
    EXPECT_EQ (rowText (asStored.chords), rowText (stored->createChords (3)));

    const auto inD = SecondaryChordRows::getChordSetForScale (*library, scale ("D Major scale"), 2, 2);
    ASSERT_FALSE (inD.chords.empty());
    for (const auto& chord : inD.chords)
        EXPECT_TRUE (scale ("D Major scale")->containsChord (*chord)) << Testing::chordText (chord);

    // An index with no set gives an empty name and no chords instead of failing.
    const auto missing = SecondaryChordRows::getChordSetForScale (*library, scale ("D Major scale"), 99, 2);
    EXPECT_TRUE (missing.name.empty());
    EXPECT_TRUE (missing.chords.empty());
}

TEST (SecondaryChordRowsTest, EverySecondaryDominantResolvesAFifthDown)
{
    for (const auto& target : Testing::commonScalesOnEveryRoot())
    {
        SCOPED_TRACE (target->getName());
        const auto dominants = SecondaryChordRows::getSecondaryDominants (target, 3);
        ASSERT_EQ (dominants.size(), (size_t) target->getNumNotes());
        for (size_t i = 0; i < dominants.size(); ++i)
        {
            // Dominant i belongs to scale note i, so the order is checked too. For B, 11 + 7 = 18
            // and 18 % 12 = 6, the root F#.
            const auto note = target->getNote ((int) i);
            EXPECT_EQ (dominants[i]->getRoot()->pitchClass, (note->pitchClass + 7) % 12) << rowText (dominants);
            EXPECT_EQ (dominants[i]->getNotes().size(), 4u);
        }
    }
}

} // namespace
} // namespace Quorel::State
