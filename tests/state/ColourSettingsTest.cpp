/*
 * Checks a value that pairs a category number with a variant subcategory: its equality, its
 * stepping through a fixed cyclic table, its display names and its storage in a juce::ValueTree.
 * The stepping tests first pin single edges, then walk the whole cycle in both directions. The
 * storage tests use writeTo and readFrom, which must be given the same numeric suffix, because
 * that suffix is part of the property keys. Category 6 with std::monostate is the default value;
 * it lies outside the table and stands for no colour throughout.
 */
#include "state/ColourSettings.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{

using CS = ColourSettings;

TEST (ColourSettingsTest, DefaultIsNoCategoryWithoutSubcategory)
{
    const CS colour;
    EXPECT_EQ (colour.category, 6);
    EXPECT_TRUE (std::holds_alternative<std::monostate> (colour.subcategory));
}

TEST (ColourSettingsTest, EqualityComparesKindAndValue)
{
    EXPECT_EQ ((CS {0, CS::Extension {1}}), (CS {0, CS::Extension {1}}));
    // Both sides hold the number 1, so it is the variant alternative alone that sets them apart.
    EXPECT_NE ((CS {0, CS::Extension {1}}), (CS {0, CS::Inversion {1}}));
    EXPECT_NE ((CS {0, CS::Extension {1}}), (CS {0, CS::Extension {2}}));
    EXPECT_NE ((CS {0, CS::Extension {1}}), (CS {1, CS::Extension {1}}));
    EXPECT_EQ ((CS {6, std::monostate {}}), CS {});
}

TEST (ColourSettingsTest, StepsThroughTheTable)
{
    // Both neighbours are checked from the same start, so a row need not be reversible: the
    // default steps to the first entry in either direction.
    struct Row
    {
        const char* name;
        CS from;
        CS next;
        CS previous;
    };
    // A value outside the table has no position to step from. The default enters at category 0,
    // Extension 0. Inversion 6 lies just past Inversion 5, the last one listed for category 4, so
    // it keeps its category and goes to Inversion 0 both ways.
    const Row rows[] = {
        {"last wraps to first", {4, CS::Inversion {5}}, {0, CS::Extension {0}}, {4, CS::Inversion {4}}},
        {"first wraps to last", {0, CS::Extension {0}}, {0, CS::Extension {1}}, {4, CS::Inversion {5}}},
        {"category boundary", {1, CS::Voicing {10}}, {2, CS::Variation {0}}, {1, CS::Voicing {9}}},
        {"start of a category", {2, CS::Variation {0}}, {2, CS::Variation {1}}, {1, CS::Voicing {10}}},
        {"default", {}, {0, CS::Extension {0}}, {0, CS::Extension {0}}},
        {"subcategory not in its list", {4, CS::Inversion {6}}, {4, CS::Inversion {0}}, {4, CS::Inversion {0}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.from.next(), row.next);
        EXPECT_EQ (row.from.previous(), row.previous);
    }
}

TEST (ColourSettingsTest, NextVisitsAllEntriesAndPreviousReversesThem)
{
    std::vector<CS> forward;
    CS colour {0, CS::Extension {0}};
    // The start is stored before the first comparison, since the loop ends on meeting it again.
    // The cap of 100 stops the walk if next() ever ran into a loop that leaves the start out.
    do
    {
        forward.push_back (colour);
        colour = colour.next();
    } while (colour != CS {0, CS::Extension {0}} && forward.size() < 100);
    ASSERT_EQ (forward.size(), 42u);

    // The modulo closes the ring: for i = 41 the index is 42 % 42 = 0, so the first entry must
    // step back to the last.
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ (forward[(i + 1) % forward.size()].previous(), forward[i]);
}

TEST (ColourSettingsTest, SubcategoriesOfUnknownCategoryAreEmpty)
{
    EXPECT_TRUE (CS::getSubcategories (6).empty());
    EXPECT_TRUE (CS::getSubcategories (-1).empty());
    // The 11 entries are Voicing 0 to 10, which agrees with the stepping row where Voicing 10 is
    // the last of category 1.
    EXPECT_EQ (CS::getSubcategories (1).size(), 11u);
}

TEST (ColourSettingsTest, Names)
{
    // A name depends on kind and number, not on a category. Inversion 6 therefore has a name
    // although category 4 does not list it. Numbers beyond either end of a kind, and
    // std::monostate, fall back to "Colour".
    const std::pair<CS::Subcategory, const char*> rows[] = {
        {CS::Extension {0}, "EXT: Triads"},
        {CS::Extension {8}, "EXT: Suspended 4ths, 7ths & 9ths"},
        {CS::Inversion {6}, "INV: Triads Inverted"},
        {CS::Variation {6}, "VAR: Leading Tone"},
        {CS::Substitution {1}, "SUB: Negative Harmony"},
        {CS::Voicing {10}, "VOI: Open 3"},
        {CS::Voicing {11}, "Colour"},
        {CS::Extension {-1}, "Colour"},
        {std::monostate {}, "Colour"},
    };
    for (const auto& [subcategory, name] : rows)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (CS::getName (subcategory), name);
    }
}

juce::ValueTree treeOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // Properties are added in list order and without an undo manager. The tree type is arbitrary
    // here, as the tests look at the properties alone.
    juce::ValueTree tree ("T");
    for (const auto& [key, value] : properties)
        tree.setProperty (key, value, nullptr);
    return tree;
}

TEST (ColourSettingsTest, ReadsTrees)
{
    struct Row
    {
        const char* name;
        juce::ValueTree tree;
        CS expected;
    };
    // The stored pair category 4, Inversion 6 is converted to category 1, Voicing 10. A kind that
    // is not matched exactly, or one without a number, keeps the category and drops the
    // subcategory. The text "x" reads as number 0, giving Extension 0. Keys with suffix 2 are
    // ignored when reading suffix 1, which leaves the default.
    const Row rows[] = {
        {"legacy triads inverted",
         treeOf ({{"ColourSettings::Category1", 4},
                  {"ColourSettings::SubcategoryType1", "Inversion"},
                  {"ColourSettings::Subcategory1", 6}}),
         {1, CS::Voicing {10}}},
        {"kind is case-sensitive",
         treeOf ({{"ColourSettings::Category1", 4},
                  {"ColourSettings::SubcategoryType1", "inversion"},
                  {"ColourSettings::Subcategory1", 6}}),
         {4, std::monostate {}}},
        {"substitution",
         treeOf ({{"ColourSettings::Category1", 3},
                  {"ColourSettings::SubcategoryType1", "Substitution"},
                  {"ColourSettings::Subcategory1", 2}}),
         {3, CS::Substitution {2}}},
        {"value not a number",
         treeOf ({{"ColourSettings::Category1", 0},
                  {"ColourSettings::SubcategoryType1", "Extension"},
                  {"ColourSettings::Subcategory1", "x"}}),
         {0, CS::Extension {0}}},
        {"only the category", treeOf ({{"ColourSettings::Category1", 2}}), {2, std::monostate {}}},
        {"type without value",
         treeOf ({{"ColourSettings::Category1", 2}, {"ColourSettings::SubcategoryType1", "Variation"}}),
         {2, std::monostate {}}},
        {"other suffix", treeOf ({{"ColourSettings::Category2", 2}}), {}},
        {"no key", treeOf ({}), {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Starting from a value other than the default shows that readFrom replaces the old
        // content even when the tree has no matching key.
        CS colour {0, CS::Extension {3}};
        colour.readFrom (row.tree, 1);
        EXPECT_EQ (colour, row.expected);
    }
}

TEST (ColourSettingsTest, WritesAndReadsBack)
{
    // One value for each of the five kinds, so a kind whose stored text did not match on reading
    // would show up here.
    for (const CS colour : {CS {0, CS::Extension {4}}, CS {1, CS::Voicing {10}}, CS {2, CS::Variation {6}},
                            CS {3, CS::Substitution {8}}, CS {4, CS::Inversion {5}}})
    {
        juce::ValueTree tree ("T");
        colour.writeTo (tree, 3);
        EXPECT_EQ (tree.getNumProperties(), 3);
        CS read;
        read.readFrom (tree, 3);
        EXPECT_EQ (read, colour);
    }
}

TEST (ColourSettingsTest, WritingNoneWritesOnlyTheCategory)
{
    juce::ValueTree tree ("T");
    CS {}.writeTo (tree, 2);
    ASSERT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ ((int) tree["ColourSettings::Category2"], 6);

    // Writing the default leaves existing kind and number keys as they are: it neither overwrites
    // nor removes them.
    auto kept = treeOf ({{"ColourSettings::SubcategoryType2", "Voicing"}, {"ColourSettings::Subcategory2", 3}});
    CS {}.writeTo (kept, 2);
    EXPECT_EQ (kept["ColourSettings::SubcategoryType2"].toString(), "Voicing");
    EXPECT_EQ ((int) kept["ColourSettings::Subcategory2"], 3);
}

TEST (ColourSettingsTest, WritesKeysInOrder)
{
    juce::ValueTree tree ("T");
    CS {2, CS::Variation {1}}.writeTo (tree, 0);
    ASSERT_EQ (tree.getNumProperties(), 3);
    // A ValueTree lists properties in the order they were first set, so the indices reveal the
    // write order: category, kind, number.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "ColourSettings::Category0");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "ColourSettings::SubcategoryType0");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "ColourSettings::Subcategory0");
    EXPECT_EQ (tree["ColourSettings::SubcategoryType0"].toString(), "Variation");
}

} // namespace
} // namespace Quorel::State
