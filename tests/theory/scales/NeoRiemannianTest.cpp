/*
 * Checks the Neo-Riemannian moves that lead from one triad to a closely related one. A chord is
 * first reduced to a major or minor triad, and the operation P, L, R, N or S is applied to that.
 * Results are compared by name, except where octave, inversion or MIDI notes matter. A null chord
 * gives null or an empty list, and a move that would leave the MIDI range gives null.
 */
#include "theory/scales/NeoRiemannian.h"
#include "theory/core/ChordsData.h"

#include "tests/theory/TheoryTestHelpers.h"

#include <gtest/gtest.h>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
using Quorel::Testing::chord;

// Turns a null chord into a visible text, so a failed move shows up as a mismatch instead of a
// null dereference.
juce::String nameOf (const MT::ChordPtr& chord)
{
    return chord != nullptr ? chord->getName (false) : juce::String ("<none>");
}
} // namespace

TEST (NeoRiemannianTest, OperationsOnMajorAndMinorTriads)
{
    struct Case
    {
        const char* root;
        const char* type;
        const char* operation;
        const char* expected;
    };
    // L lowers the root of C E G to B, giving E minor; R raises the fifth to A, giving A minor; P
    // lowers the third. N keeps C and leads to F minor, S keeps E and leads to C# minor. The last
    // five cases reduce first: C7 and C sus4 act as C major, D dim as D minor.
    static constexpr Case cases[] {
        {"C", "maj", "L", "E min"},  {"C", "maj", "R", "A min"},     {"C", "maj", "P", "C min"},
        {"C", "maj", "N", "F min"},  {"C", "maj", "S", "C#/Db min"}, {"A", "min", "L", "F maj"},
        {"A", "min", "R", "C maj"},  {"A", "min", "P", "A maj"},     {"C", "7", "L", "E min"},
        {"C", "maj7", "R", "A min"}, {"D", "dim", "P", "D maj"},     {"C", "aug", "P", "C min"},
        {"C", "sus4", "L", "E min"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.operation) + " of " + c.root + " " + c.type);
        EXPECT_EQ (nameOf (MT::applyNeoRiemannian (chord (c.root, c.type), c.operation)), c.expected);
    }
}

TEST (NeoRiemannianTest, ReductionKeepsRootOctaveAndInversion)
{
    const auto seventh = chord ("C", "7");
    seventh->setOctave (2);
    seventh->setInversion (1);

    const auto triad = MT::reduceToTriad (seventh);
    ASSERT_NE (triad, nullptr);
    EXPECT_EQ (triad->getType()->name, "maj");
    EXPECT_EQ (triad->getRoot(), seventh->getRoot());
    EXPECT_EQ (triad->getOctave(), 2);
    EXPECT_EQ (triad->getInversion(), 1);
    // Octave 2 puts C major at 48, 52, 55, and the first inversion lifts the 48 by an octave to
    // 60.
    EXPECT_EQ (triad->getMidiNotes(), (std::vector<int> {52, 55, 60}));

    EXPECT_EQ (nameOf (MT::reduceToTriad (chord ("D", "dim"))), "D min");
    EXPECT_EQ (nameOf (MT::reduceToTriad (chord ("E", "aug"))), "E maj");
    EXPECT_EQ (MT::reduceToTriad (nullptr), nullptr);

    // An unknown operation gives the triad itself.
    EXPECT_EQ (nameOf (MT::applyNeoRiemannian (chord ("G", "maj7"), "X")), "G maj");
}

TEST (NeoRiemannianTest, NeighboursAreFiveOrNone)
{
    EXPECT_TRUE (MT::getNeoRiemannianNeighbours (nullptr).empty());

    const auto neighbours = MT::getNeoRiemannianNeighbours (chord ("C", "maj"), true, 3);
    ASSERT_EQ (neighbours.size(), 5u);
    juce::StringArray names;
    for (const auto& neighbour : neighbours)
        names.add (nameOf (neighbour));
    // The order is P, L, R, N, S. The range test below picks its entries by these positions.
    EXPECT_EQ (names.joinIntoString (", "), "C min, E min, A min, F min, C#/Db min");

    for (const auto* operation : {"P", "L", "R", "N", "S"})
        EXPECT_EQ (MT::applyNeoRiemannian (nullptr, operation), nullptr) << operation;
}

TEST (NeoRiemannianTest, MovesThatLeaveTheMidiRangeGiveNoChord)
{
    // At the lowest octave the root of C major would move below MIDI note 0.
    const auto low = chord ("C", "maj");
    // C major now lies at 0, 4, 7. L would need note -1, while P takes the third from 4 to 3 and R
    // takes the fifth from 7 to 9, both within range.
    low->setOctave (-2);
    ASSERT_EQ (low->getMidiNotes().front(), 0);

    const auto neighbours = MT::getNeoRiemannianNeighbours (low);
    // A failed move keeps its place as null, so the list has five entries and the positions still
    // tell the operation. Each entry needs a null check before use.
    ASSERT_EQ (neighbours.size(), 5u);
    EXPECT_EQ (neighbours[1], nullptr); // L
    EXPECT_NE (neighbours[0], nullptr); // P is unaffected
    EXPECT_NE (neighbours[2], nullptr); // R moves the fifth up
}
