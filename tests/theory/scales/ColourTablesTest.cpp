/*
 * Checks the catalogue of chord colours, which has five categories, each with an ordered list of
 * typed and numbered subcategories. next and previous step through these lists as one closed ring,
 * getSubcategoryIndex gives a position within a category or -1, and getVoicingSetIndex maps some
 * of the colours to a voicing set. Labels reach further than the ring does, so a colour can have a
 * name and a voicing set without being offered.
 */
#include "theory/scales/ColourTables.h"

#include <gtest/gtest.h>

#include <set>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
using Type = MT::ColourSubcategory::Type;

MT::ColourSelection select (int category, Type type, int number) { return {category, {type, number}}; }

// Puts the category number before the label, as in "2 VAR: Tonic", so that one string checks both
// parts of a selection.
juce::String describe (const MT::ColourSelection& selection)
{
    return juce::String (selection.category) + " " + MT::ColourTables::getName (selection.subcategory);
}
} // namespace

TEST (ColourTablesTest, ForwardCycleVisitsEveryOfferedColourOnce)
{
    const auto start = select (0, Type::extension, 0);
    std::vector<MT::ColourSelection> cycle {start};
    // The loop ends when the walk is back at its start. If the ring led into a smaller loop that
    // bypasses the start, it would run for ever, which the size limit inside prevents.
    for (auto current = MT::ColourTables::next (start); current != start; current = MT::ColourTables::next (current))
    {
        cycle.push_back (current);
        ASSERT_LE (cycle.size(), 100u) << "the cycle does not close";
    }

    // The five categories contribute 9 + 11 + 7 + 9 + 6 = 42 colours. Their first entries
    // therefore stand at 0, 9, 20, 27 and 36, and the entries checked below lie on or next to
    // these borders.
    ASSERT_EQ (cycle.size(), 42u);
    EXPECT_EQ (describe (cycle[8]), "0 EXT: Suspended 4ths, 7ths & 9ths");
    EXPECT_EQ (describe (cycle[9]), "1 VOI: Voicing 1");
    EXPECT_EQ (describe (cycle[20]), "2 VAR: Tonic");
    EXPECT_EQ (describe (cycle[27]), "3 SUB: Parallel");
    EXPECT_EQ (describe (cycle[36]), "4 INV: 1st Inversion");
    EXPECT_EQ (describe (cycle[41]), "4 INV: Octaves & Inverted 3rds");

    // Stepping back retraces the cycle, and every entry sits at its own position in its category.
    for (size_t i = 0; i < cycle.size(); ++i)
    {
        SCOPED_TRACE (describe (cycle[i]));
        // The remainder closes the ring: for the last entry, 42 % 42 is 0, so stepping back from
        // the first colour must lead to the last.
        EXPECT_EQ (MT::ColourTables::previous (cycle[(i + 1) % cycle.size()]), cycle[i]);
        // Within a category the numbers run from 0 without gaps, which is why position and number
        // agree.
        EXPECT_EQ (MT::ColourTables::getSubcategoryIndex (cycle[i]), cycle[i].subcategory.number);
    }
}

TEST (ColourTablesTest, SteppingFromSettingsOutsideTheCatalogue)
{
    struct Case
    {
        const char* what;
        MT::ColourSelection from;
        MT::ColourSelection forward;
        MT::ColourSelection back;
    };
    // A selection outside the lists has no neighbours. Both directions then go to the first colour
    // of its category, or to the first colour of category 0 when the selection is empty or its
    // category is unknown.
    const Case cases[] {
        {"no colour", {}, select (0, Type::extension, 0), select (0, Type::extension, 0)},
        {"inversion 6 is labelled but not offered", select (4, Type::inversion, 6), select (4, Type::inversion, 0),
         select (4, Type::inversion, 0)},
        {"a value of another type", select (2, Type::voicing, 3), select (2, Type::variation, 0),
         select (2, Type::variation, 0)},
        {"an unknown category", select (-1, Type::extension, 2), select (0, Type::extension, 0),
         select (0, Type::extension, 0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (MT::ColourTables::next (c.from), c.forward);
        EXPECT_EQ (MT::ColourTables::previous (c.from), c.back);
        EXPECT_EQ (MT::ColourTables::getSubcategoryIndex (c.from), -1);
    }
}

TEST (ColourTablesTest, PositionsAndListsPerCategory)
{
    EXPECT_EQ (MT::ColourTables::getSubcategoryIndex (select (2, Type::variation, 6)), 6);
    // Number 6 exists in category 2 as a variation, but the type has to match as well.
    EXPECT_EQ (MT::ColourTables::getSubcategoryIndex (select (2, Type::voicing, 6)), -1);
    EXPECT_EQ (MT::ColourTables::getSubcategoryIndex (select (1, Type::voicing, 10)), 10);

    const size_t sizes[] {9, 11, 7, 9, 6};
    for (int category = 0; category < 5; ++category)
        EXPECT_EQ (MT::ColourTables::getSubcategories (category).size(), sizes[category]) << category;
    EXPECT_TRUE (MT::ColourTables::getSubcategories (5).empty());
    EXPECT_TRUE (MT::ColourTables::getSubcategories (-1).empty());
    // The lists are returned by reference, so unknown categories need an empty list that outlives
    // the call. Equal addresses show that they share one.
    EXPECT_EQ (&MT::ColourTables::getSubcategories (5), &MT::ColourTables::getSubcategories (6));

    EXPECT_EQ (MT::ColourTables::getCategoryName (3), "Substitutions");
    EXPECT_EQ (MT::ColourTables::getCategoryName (6), "");
}

TEST (ColourTablesTest, LabelsAndTypeWords)
{
    EXPECT_EQ (MT::ColourTables::getName ({Type::inversion, 6}), "INV: Triads Inverted");
    // The numbers count from 0 and the labels from 1, so voicing 6 reads Voicing 7.
    EXPECT_EQ (MT::ColourTables::getName ({Type::voicing, 6}), "VOI: Voicing 7");
    EXPECT_EQ (MT::ColourTables::getName ({Type::substitution, 1}), "SUB: Negative Harmony");
    // Variations run from 0 to 6. One past the end, a negative number and the empty value share
    // the neutral label.
    EXPECT_EQ (MT::ColourTables::getName ({Type::variation, 7}), "Colour");
    EXPECT_EQ (MT::ColourTables::getName ({Type::extension, -1}), "Colour");
    EXPECT_EQ (MT::ColourTables::getName ({}), "Colour");

    // Each type must survive the way to its word and back. The reverse lookup is case sensitive,
    // so "voicing" below gives none.
    for (auto type : {Type::extension, Type::inversion, Type::variation, Type::substitution, Type::voicing})
        EXPECT_EQ (MT::ColourSubcategory::getTypeForWord (MT::ColourSubcategory::getTypeWord (type)), type);
    EXPECT_EQ (MT::ColourSubcategory::getTypeWord (Type::voicing), "Voicing");
    EXPECT_EQ (MT::ColourSubcategory::getTypeWord (Type::none), "");
    EXPECT_EQ (MT::ColourSubcategory::getTypeForWord ("voicing"), Type::none);

    // Two "none" values are equal whatever their numbers, and hash alike.
    const MT::ColourSubcategory a {Type::none, 3}, b {Type::none, 7};
    EXPECT_EQ (a, b);
    // Unordered containers rely on this: equal keys with different hashes could be stored side by
    // side and then be missed by a lookup.
    EXPECT_EQ (MT::ColourSubcategory::Hash() (a), MT::ColourSubcategory::Hash() (b));
    EXPECT_NE ((MT::ColourSubcategory {Type::voicing, 3}), (MT::ColourSubcategory {Type::inversion, 3}));
}

TEST (ColourTablesTest, VoicingSetsRealiseTheirColours)
{
    struct Case
    {
        MT::ColourSubcategory colour;
        int index; // -1: realised without a Voicings set
    };
    // The set index does not follow from the colour's number: voicing 7 uses set 10, extension 6
    // uses set 7 and inversion 4 uses set 8. Inversion 6 has a set too, although the cycle does
    // not offer it.
    const Case cases[] {
        {{Type::voicing, 0}, 0},    {{Type::voicing, 6}, 6},    {{Type::voicing, 7}, 10},
        {{Type::inversion, 4}, 8},  {{Type::inversion, 5}, 11}, {{Type::inversion, 6}, 13},
        {{Type::extension, 6}, 7},  {{Type::extension, 7}, 9},  {{Type::extension, 8}, 12},
        {{Type::voicing, 8}, -1},   {{Type::extension, 5}, -1}, {{Type::substitution, 0}, -1},
        {{Type::inversion, 3}, -1}, {{Type::none, 0}, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (MT::ColourTables::getName (c.colour));
        const auto index = MT::ColourTables::getVoicingSetIndex (c.colour);
        EXPECT_EQ (index.value_or (-1), c.index);
    }

    // The set drops repeated values and sorts the rest. Fourteen different integers with 0 as the
    // lowest and 13 as the highest leave no gap, so each index from 0 to 13 is in use.
    std::set<int> indices;
    for (const auto& [colour, index] : MT::ColourTables::voicingSetIndexBySubcategory)
        indices.insert (index);
    EXPECT_EQ (indices.size(), 14u);
    EXPECT_EQ (*indices.begin(), 0);
    EXPECT_EQ (*indices.rbegin(), 13);
}
