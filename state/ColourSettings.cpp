/*
 * Keeps the fixed table of colours that can be stepped through, their labels, and the form in
 * which one colour is saved in a state tree. next() and previous() find the current category and
 * subcategory in a table built on first use and return a new colour, so the object they are called
 * on stays as it was. Labels and saved kind names are both picked by the variant's index, which
 * ties the arrays here to the order of alternatives in Subcategory. writeTo and readFrom share one
 * set of keys, told apart by a suffix, so several colours fit in one tree.
 */
#include "state/ColourSettings.h"

#include <algorithm>
#include <array>

namespace Quorel::State
{
namespace
{

// A label's position is the subcategory's value, so Extension {1} reads "EXT: 7ths". Reordering an
// array relabels colours that are already saved.
constexpr std::array<const char*, 9> extensionNames {"EXT: Triads",
                                                     "EXT: 7ths",
                                                     "EXT: 9ths",
                                                     "EXT: 11ths",
                                                     "EXT: 13ths",
                                                     "EXT: Suspended",
                                                     "EXT: 6ths & 7ths",
                                                     "EXT: Minor 7ths & 9ths",
                                                     "EXT: Suspended 4ths, 7ths & 9ths"};

// Seven labels, while the category table offers only inversions 0 to 5. The last label can be
// reached by getName but not by stepping.
constexpr std::array<const char*, 7> inversionNames {
    "INV: 1st Inversion", "INV: 2nd Inversion",           "INV: Drop 2",         "INV: Drop 2 & 3",
    "INV: 7ths Inverted", "INV: Octaves & Inverted 3rds", "INV: Triads Inverted"};

constexpr std::array<const char*, 7> variationNames {"VAR: Tonic",       "VAR: SuperTonic", "VAR: Mediant",
                                                     "VAR: Subdominant", "VAR: Dominant",   "VAR: Submediant",
                                                     "VAR: Leading Tone"};

constexpr std::array<const char*, 9> substitutionNames {"SUB: Parallel",    "SUB: Negative Harmony", "SUB: Dominant",
                                                        "SUB: Subdominant", "SUB: Dorian",           "SUB: Phrygian",
                                                        "SUB: Lydian",      "SUB: Mixolydian",       "SUB: Locrian"};

constexpr std::array<const char*, 11> voicingNames {
    "VOI: Voicing 1", "VOI: Voicing 2",      "VOI: Voicing 3", "VOI: Voicing 4", "VOI: Voicing 5", "VOI: Voicing 6",
    "VOI: Voicing 7", "VOI: Octaves & 3rds", "VOI: Open 1",    "VOI: Open 2",    "VOI: Open 3"};

// Kind names as saved, in the variant's order.
constexpr std::array<const char*, 5> kindNames {"Extension", "Inversion", "Variation", "Substitution", "Voicing"};

// The saved pair of category 4 and inversion 6, and the pair of category 1 and voicing 10 that
// readFrom puts in its place.
constexpr int legacyInversionCategory = 4;
constexpr int legacyTriadsInverted = 6;
constexpr int triadsInvertedCategory = 1;
constexpr int triadsInvertedVoicing = 10;

// The bounds test matters because readFrom accepts whatever integer was saved; a value such as 12
// gets the neutral label instead of reading past the array.
template <size_t size>
std::string nameAt (const std::array<const char*, size>& names, int value)
{
    if (value < 0 || value >= (int) size)
        return "Colour";
    return names[(size_t) value];
}

template <typename Kind>
void appendRange (std::vector<ColourSettings::Subcategory>& list, int count)
{
    for (int value = 0; value < count; ++value)
        list.push_back (Kind {value});
}

// The index into subcategories is the category number, which is not the variant's kind index:
// category 1 holds voicings (kind 4) and category 4 holds inversions (kind 1). Mixing up the two
// numbers picks the wrong list or label.
struct CategoryTable
{
    std::vector<int> categories {0, 1, 2, 3, 4};
    std::array<std::vector<ColourSettings::Subcategory>, 5> subcategories;

    CategoryTable()
    {
        appendRange<ColourSettings::Extension> (subcategories[0], 9);
        appendRange<ColourSettings::Voicing> (subcategories[1], 11);
        appendRange<ColourSettings::Variation> (subcategories[2], 7);
        appendRange<ColourSettings::Substitution> (subcategories[3], 9);
        appendRange<ColourSettings::Inversion> (subcategories[4], 6);
    }
};

// Built once, on the first call, and never changed afterwards, so the references that
// getCategories and getSubcategories return stay valid.
const CategoryTable& categoryTable()
{
    static const CategoryTable table;
    return table;
}

// Variant equality compares the alternative as well as the value, so Voicing {0} is not found in
// the list of extensions. Returns -1 when the subcategory is not in the list.
int positionOf (const std::vector<ColourSettings::Subcategory>& list, const ColourSettings::Subcategory& subcategory)
{
    auto found = std::find (list.begin(), list.end(), subcategory);
    return found == list.end() ? -1 : (int) (found - list.begin());
}

int valueOf (const ColourSettings::Subcategory& subcategory)
{
    return std::visit (
        [] (const auto& alternative)
        {
            // std::monostate has no value member, so the branch has to be chosen at compile time;
            // an ordinary if would not compile.
            if constexpr (std::is_same_v<std::decay_t<decltype (alternative)>, std::monostate>)
                return 0;
            else
                return alternative.value;
        },
        subcategory);
}

// Reverse of the kindNames lookup in writeTo. The value is taken over without a range check, and
// an unknown kind name becomes None.
ColourSettings::Subcategory subcategoryOfKind (const juce::String& kind, int value)
{
    if (kind == kindNames[0])
        return ColourSettings::Extension {value};
    if (kind == kindNames[1])
        return ColourSettings::Inversion {value};
    if (kind == kindNames[2])
        return ColourSettings::Variation {value};
    if (kind == kindNames[3])
        return ColourSettings::Substitution {value};
    if (kind == kindNames[4])
        return ColourSettings::Voicing {value};
    return std::monostate {};
}

// Appends the number to the key: "ColourSettings::Category" with suffix 2 gives
// "ColourSettings::Category2".
juce::Identifier keyWithSuffix (const char* key, int suffix) { return juce::String (key) + juce::String (suffix); }

constexpr const char* categoryKey = "ColourSettings::Category";
constexpr const char* subcategoryTypeKey = "ColourSettings::SubcategoryType";
constexpr const char* subcategoryKey = "ColourSettings::Subcategory";

// Needs a category from the table, because front() on the empty list of an unknown category is
// undefined. next() and previous() only pass categories they have found in getCategories().
ColourSettings first (int category) { return {category, ColourSettings::getSubcategories (category).front()}; }

} // namespace

std::string ColourSettings::getName (const Subcategory& subcategory)
{
    const auto value = valueOf (subcategory);
    // The case numbers are the positions of the alternatives in Subcategory and must change
    // together with them. None has index 5 and takes the default.
    switch (subcategory.index())
    {
        case 0:
            return nameAt (extensionNames, value);
        case 1:
            return nameAt (inversionNames, value);
        case 2:
            return nameAt (variationNames, value);
        case 3:
            return nameAt (substitutionNames, value);
        case 4:
            return nameAt (voicingNames, value);
        default:
            return "Colour";
    }
}

const std::vector<int>& ColourSettings::getCategories() { return categoryTable().categories; }

const std::vector<ColourSettings::Subcategory>& ColourSettings::getSubcategories (int category)
{
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<Subcategory> none;
    const auto& table = categoryTable();
    if (category < 0 || category >= (int) table.subcategories.size())
        return none;
    return table.subcategories[(size_t) category];
}

// Steps within the category first, then to the next category's first entry: {0, Extension 8} gives
// {1, Voicing 0}, and {4, Inversion 5} wraps to {0, Extension 0}.
ColourSettings ColourSettings::next() const
{
    const auto& categories = getCategories();
    const auto found = std::find (categories.begin(), categories.end(), category);
    // The default colour has category 6, which is not in the table, so stepping from it starts at
    // {0, Extension 0}.
    if (found == categories.end())
        return first (categories.front());

    const auto& list = getSubcategories (category);
    const auto position = positionOf (list, subcategory);
    // A subcategory that does not belong to its category restarts that category: {4, Inversion 6}
    // gives {4, Inversion 0}.
    if (position == -1)
        return first (category);
    if (position + 1 < (int) list.size())
        return {category, list[(size_t) position + 1]};

    const auto following = std::next (found) == categories.end() ? categories.begin() : std::next (found);
    return first (*following);
}

// Mirror of next(): {1, Voicing 0} gives {0, Extension 8}, and {0, Extension 0} wraps to {4,
// Inversion 5}. A colour outside the table still goes to a first entry, not a last one.
ColourSettings ColourSettings::previous() const
{
    const auto& categories = getCategories();
    const auto found = std::find (categories.begin(), categories.end(), category);
    if (found == categories.end())
        return first (categories.front());

    const auto& list = getSubcategories (category);
    const auto position = positionOf (list, subcategory);
    if (position == -1)
        return first (category);
    if (position > 0)
        return {category, list[(size_t) position - 1]};

    const auto preceding = found == categories.begin() ? std::prev (categories.end()) : std::prev (found);
    return {*preceding, getSubcategories (*preceding).back()};
}

void ColourSettings::writeTo (juce::ValueTree& tree, int suffix) const
{
    tree.setProperty (keyWithSuffix (categoryKey, suffix), category, nullptr);
    // This return also guards the lookup below: None has index 5, one past the end of kindNames.
    if (std::holds_alternative<std::monostate> (subcategory))
        return;

    tree.setProperty (keyWithSuffix (subcategoryTypeKey, suffix), kindNames[subcategory.index()], nullptr);
    tree.setProperty (keyWithSuffix (subcategoryKey, suffix), valueOf (subcategory), nullptr);
}

void ColourSettings::readFrom (const juce::ValueTree& tree, int suffix)
{
    const auto categoryId = keyWithSuffix (categoryKey, suffix);
    const auto typeId = keyWithSuffix (subcategoryTypeKey, suffix);
    const auto valueId = keyWithSuffix (subcategoryKey, suffix);

    category = tree.hasProperty (categoryId) ? (int) tree[categoryId] : noCategory;

    // Kind and value only make sense as a pair, so one without the other reads as None. The
    // category read above is kept.
    if (!tree.hasProperty (typeId) || !tree.hasProperty (valueId))
    {
        subcategory = std::monostate {};
        return;
    }

    const auto kind = tree[typeId].toString();
    const auto value = (int) tree[valueId];
    // All three parts must match. Inversion 6 under another category, or inversions 0 to 5 under
    // category 4, are read unchanged below.
    if (category == legacyInversionCategory && kind == kindNames[1] && value == legacyTriadsInverted)
    {
        category = triadsInvertedCategory;
        subcategory = Voicing {triadsInvertedVoicing};
        return;
    }
    subcategory = subcategoryOfKind (kind, value);
}

} // namespace Quorel::State
