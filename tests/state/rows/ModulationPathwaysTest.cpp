/*
 * Checks the chord rows that lead from one scale into another. Two tests pin exact results for
 * chosen pairs, two sweep scales on all twelve roots for rules that hold whatever the chords are,
 * and one passes missing scales. Rows are compared as text, chord names with octaves, so a failure
 * can be read. getCommonChords gives the pivots of a pair, and their number decides what build
 * returns, so the pivot tests ask for it first and judge build by the answer.
 */
#include "state/rows/ModulationPathways.h"

#include "tests/state/rows/RowText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Quorel::State
{
namespace
{
using Testing::rowText;
using Testing::scale;

// Keeps the order of the pathways, so comparing two results also compares which pathway comes
// first.
std::vector<std::string> pathwayTexts (const std::vector<ModulationPathways::Pathway>& pathways)
{
    std::vector<std::string> texts;
    for (const auto& pathway : pathways)
        texts.push_back (rowText (pathway));
    return texts;
}

// Without a pivot the distance between the roots picks the chords, taken the shorter way round: C
// to A is 3, not 9. Different scale types add three, so C major to D#/Eb minor counts 3 + 3 = 6
// and starts with D maj, B maj like the row at distance 6, while C#/Db minor counts 1 + 3 = 4.
TEST (ModulationPathwaysTest, WorkedExamples)
{
    struct Row
    {
        const char* name;
        const char* origin;
        const char* destination;
        std::vector<std::string> pathways;
    };
    const Row rows[] = {
        {"relative minor: all seven shared",
         "C Major scale",
         "A Minor scale",
         {"A min@2, D min@3, B dim@2, E min@3", "A min@2, F maj@3, D min@3, E min@3",
          "A min@2, B dim@2, D min@3, G maj@3", "A min@2, D min@3, F maj@3, G maj@3",
          "A min@2, D min@3, E min@3, D min@3", "A min@2, F maj@3, G maj@3, D min@3"}},
        {"relative major",
         "A Minor scale",
         "C Major scale",
         {"F maj@4, E min@4, F maj@4, G maj@4", "A min@4, C maj@4, D min@4, G maj@4"}},
        {"no pivot, distance 3",
         "C Major scale",
         "A Major scale",
         {"E min@3, A maj@2, D maj@3, E 7@3", "E min@3, A maj@2, B maj@2, E 7@3"}},
        {"no pivot, distance 6", "C Major scale", "F#/Gb Major scale", {"D maj@3, B maj@3, G# min@3, C# 7@4"}},
        {"no pivot, different types add three",
         "C Major scale",
         "D#/Eb Minor scale",
         {"D maj@3, B maj@3, F# maj@3, C# maj@4"}},
        {"other scale types without pivot give none", "C Major scale", "F#/Gb Dorian mode", {}},
        {"no pivot, C sharp minor is four away",
         "C Major scale",
         "C#/Db Minor scale",
         {"A min@3, A maj@3, B maj@3, G# min@3", "A min@3, E maj@3, A maj@3, B maj@3"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (pathwayTexts (ModulationPathways::build (scale (row.origin), scale (row.destination), 3)),
                   row.pathways);
    }
}

// Four pivots are expected in 4! = 24 orders and two pivots in 2. One closing chord follows the
// pivots, which makes each pathway one chord longer than the pivot count.
TEST (ModulationPathwaysTest, PivotOrderings)
{
    struct Row
    {
        const char* destination;
        size_t pivots;
        size_t pathways;
        const char* last;
    };
    // G major shares C, E minor, G and A minor with C major and D major shares E minor and G, none on their
    // fifth degree, so they end on the dominant; F major's pivot C is its dominant, so it ends on B flat.
    const Row rows[] = {
        {"G Major scale", 4, 24, "D maj@3"},
        {"D Major scale", 2, 2, "A maj@3"},
        {"F Major scale", 4, 24, "A# maj@3"},
    };
    const auto origin = scale ("C Major scale");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.destination);
        const auto destination = scale (row.destination);
        const auto common = ModulationPathways::getCommonChords (origin, destination, 3);
        ASSERT_EQ (common.size(), row.pivots);

        const auto pathways = ModulationPathways::build (origin, destination, 3);
        ASSERT_EQ (pathways.size(), row.pathways);
        std::set<std::string> orderings;
        for (const auto& pathway : pathways)
        {
            ASSERT_EQ (pathway.size(), row.pivots + 1);
            EXPECT_EQ (Testing::chordText (pathway.back()), row.last);
            // The closing chord is the same throughout, so it is cut off and the set holds only
            // the pivot orders. A repeated order would leave the set smaller than the list of
            // pathways.
            orderings.insert (rowText ({pathway.begin(), pathway.end() - 1}));
        }
        EXPECT_EQ (orderings.size(), row.pathways) << "every ordering occurs once";
        EXPECT_EQ (pathwayTexts (ModulationPathways::build (origin, destination, 3)), pathwayTexts (pathways))
            << "pages keep their order from one build to the next";
    }
}

TEST (ModulationPathwaysTest, OneFiveOrSixPivotsGiveNothing)
{
    const auto origin = scale ("C Major scale");
    std::set<size_t> seen;
    for (const auto& destination : Testing::commonScalesOnEveryRoot())
    {
        const auto pivots = ModulationPathways::getCommonChords (origin, destination, 3).size();
        if (pivots != 1 && pivots != 5 && pivots != 6)
            continue;
        seen.insert (pivots);
        EXPECT_TRUE (ModulationPathways::build (origin, destination, 3).empty()) << destination->getName();
    }
    // Without this the test could pass though no destination with one pivot was ever tried. Counts
    // of 5 and 6 are checked where they turn up but are not demanded.
    EXPECT_TRUE (seen.count (1) != 0) << "the table holds a destination with a single pivot";
}

TEST (ModulationPathwaysTest, MissingScalesGiveNothing)
{
    EXPECT_TRUE (ModulationPathways::build (nullptr, scale ("C Major scale"), 3).empty());
    EXPECT_TRUE (ModulationPathways::build (scale ("C Major scale"), nullptr, 3).empty());
    EXPECT_TRUE (ModulationPathways::getCommonChords (nullptr, scale ("C Major scale"), 3).empty());
}

TEST (ModulationPathwaysTest, EveryPathwayEndsInTheDestinationKey)
{
    const auto origins = Testing::commonScalesOnEveryRoot();
    for (const auto& origin : origins)
    {
        for (const auto& destination : origins)
        {
            // Both loops walk the same vector, so comparing pointers is enough to skip a scale
            // paired with itself. That leaves 48 * 47 = 2256 ordered pairs.
            if (origin == destination)
                continue;
            for (const auto& pathway : ModulationPathways::build (origin, destination, 3))
            {
                SCOPED_TRACE (origin->getName() + " to " + destination->getName() + ": " + rowText (pathway));
                // back() on an empty vector is undefined, so an empty pathway has to stop the test
                // first. A pair without any pathway passes, because the loop body never runs.
                ASSERT_FALSE (pathway.empty());
                EXPECT_TRUE (destination->containsChord (*pathway.back()));
            }
        }
    }
}

} // namespace
} // namespace Quorel::State
