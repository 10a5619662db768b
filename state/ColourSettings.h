#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <variant>
#include <vector>

namespace Quorel::State
{

/** Names one colour (a way of re-voicing the chords of a row): a category and a subcategory. */
struct ColourSettings
{
    struct Extension
    {
        int value = 0;
        bool operator== (const Extension&) const = default;
    };

    struct Inversion
    {
        int value = 0;
        bool operator== (const Inversion&) const = default;
    };

    struct Variation
    {
        int value = 0;
        bool operator== (const Variation&) const = default;
    };

    struct Substitution
    {
        int value = 0;
        bool operator== (const Substitution&) const = default;
    };

    struct Voicing
    {
        int value = 0;
        bool operator== (const Voicing&) const = default;
    };

    /** The alternatives' order is the kind index saved states rely on. */
    using Subcategory = std::variant<Extension, Inversion, Variation, Substitution, Voicing, std::monostate>;

    static constexpr int noCategory = 6;

    int category = noCategory;
    Subcategory subcategory = std::monostate {};

    bool operator== (const ColourSettings&) const = default;

    /** The label of a subcategory; "Colour" for None and for values outside the label lists. */
    static std::string getName (const Subcategory& subcategory);

    /** The categories in stepping order. */
    static const std::vector<int>& getCategories();

    /** The subcategories of a category in stepping order; an empty list for an unknown category. */
    static const std::vector<Subcategory>& getSubcategories (int category);

    /** The following colour of the category table, wrapping from the last category to the first. */
    ColourSettings next() const;

    /** The preceding colour of the category table, wrapping from the first category to the last. */
    ColourSettings previous() const;

    /** Writes the category and, unless the subcategory is None, its kind and value under keys ending in
        the suffix. A None subcategory leaves earlier subcategory keys in the tree.
    */
    void writeTo (juce::ValueTree& tree, int suffix) const;

    /** Reads what writeTo wrote; missing keys give category 6 and subcategory None. Older states that
        saved "Triads Inverted" as inversion 6 of category 4 read as voicing 10 of category 1.
    */
    void readFrom (const juce::ValueTree& tree, int suffix);
};

} // namespace Quorel::State
