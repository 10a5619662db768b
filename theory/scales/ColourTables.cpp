/*
 * Answers questions about the colour catalogue: saved type words, display labels, the colours of a
 * category, the neighbouring colour and the matching chord set. Stepping in both directions runs
 * through one function, which finds the selection's place in its category's list, moves within
 * that list and crosses into the next category at either end. A lookup that misses returns a
 * fallback, such as "Colour", an empty list or -1, so callers must check for it where it matters.
 */
#include "theory/scales/ColourTables.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
juce::String ColourSubcategory::getTypeWord (Type type)
{
    switch (type)
    {
        case Type::extension:
            return "Extension";
        case Type::inversion:
            return "Inversion";
        case Type::variation:
            return "Variation";
        case Type::substitution:
            return "Substitution";
        case Type::voicing:
            return "Voicing";
        case Type::none:
            break;
    }
    return {};
}

// Compares against getTypeWord itself, so both directions share one set of words. A new type must
// also join this list, or its word reads back as none. The match is case-sensitive: "extension"
// gives none.
ColourSubcategory::Type ColourSubcategory::getTypeForWord (const juce::String& word)
{
    for (auto type : {Type::extension, Type::inversion, Type::variation, Type::substitution, Type::voicing})
        if (word == getTypeWord (type))
            return type;
    return Type::none;
}

juce::String ColourTables::getName (const ColourSubcategory& subcategory)
{
    // In each of these lists the position is the colour's number, so extension 1 reads "EXT:
    // 7ths". Inserting a label in the middle would rename every colour after it.
    static const juce::StringArray extensions {"EXT: Triads",
                                               "EXT: 7ths",
                                               "EXT: 9ths",
                                               "EXT: 11ths",
                                               "EXT: 13ths",
                                               "EXT: Suspended",
                                               "EXT: 6ths & 7ths",
                                               "EXT: Minor 7ths & 9ths",
                                               "EXT: Suspended 4ths, 7ths & 9ths"};
    static const juce::StringArray voicings {
        "VOI: Voicing 1", "VOI: Voicing 2",      "VOI: Voicing 3", "VOI: Voicing 4", "VOI: Voicing 5", "VOI: Voicing 6",
        "VOI: Voicing 7", "VOI: Octaves & 3rds", "VOI: Open 1",    "VOI: Open 2",    "VOI: Open 3"};
    static const juce::StringArray variations {"VAR: Tonic",       "VAR: SuperTonic", "VAR: Mediant",
                                               "VAR: Subdominant", "VAR: Dominant",   "VAR: Submediant",
                                               "VAR: Leading Tone"};
    static const juce::StringArray substitutions {"SUB: Parallel",    "SUB: Negative Harmony", "SUB: Dominant",
                                                  "SUB: Subdominant", "SUB: Dorian",           "SUB: Phrygian",
                                                  "SUB: Lydian",      "SUB: Mixolydian",       "SUB: Locrian"};
    static const juce::StringArray inversions {
        "INV: 1st Inversion", "INV: 2nd Inversion",           "INV: Drop 2",         "INV: Drop 2 & 3",
        "INV: 7ths Inverted", "INV: Octaves & Inverted 3rds", "INV: Triads Inverted"};

    const juce::StringArray* labels = nullptr;
    switch (subcategory.type)
    {
        case ColourSubcategory::Type::extension:
            labels = &extensions;
            break;
        case ColourSubcategory::Type::voicing:
            labels = &voicings;
            break;
        case ColourSubcategory::Type::variation:
            labels = &variations;
            break;
        case ColourSubcategory::Type::substitution:
            labels = &substitutions;
            break;
        case ColourSubcategory::Type::inversion:
            labels = &inversions;
            break;
        case ColourSubcategory::Type::none:
            break;
    }

    // Covers type none, which leaves labels null, as well as negative numbers and numbers past the
    // list, such as extension 9.
    if (labels == nullptr || !juce::isPositiveAndBelow (subcategory.number, labels->size()))
        return "Colour";
    return (*labels)[subcategory.number];
}

// Category numbers do not follow the values of ColourSubcategory::Type: voicings are category 1
// but type 4, and inversions are category 4 but type 1. Casting one to the other would mix them
// up.
juce::String ColourTables::getCategoryName (std::int32_t category)
{
    switch (category)
    {
        case 0:
            return "Extensions";
        case 1:
            return "Voicings";
        case 2:
            return "Variations";
        case 3:
            return "Substitutions";
        case 4:
            return "Inversions";
        default:
            break;
    }
    return {};
}

const ColourTables::SubcategoryList& ColourTables::getSubcategories (std::int32_t category)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const SubcategoryList empty;
    const auto found = subcategoriesByCategory.find (category);
    return found != subcategoriesByCategory.end() ? found->second : empty;
}

// Gives -1 both for a category without a list and for a colour its category does not offer, such
// as inversion 6 in category 4.
int ColourTables::getSubcategoryIndex (const ColourSelection& selection)
{
    const auto& list = getSubcategories (selection.category);
    const auto found = std::find (list.begin(), list.end(), selection.subcategory);
    return found != list.end() ? static_cast<int> (std::distance (list.begin(), found)) : -1;
}

// The direction must be 1 or -1: the wrap below adds the number of categories only once, and the
// sign decides at which end a new category is entered.
ColourSelection ColourTables::step (const ColourSelection& selection, int direction)
{
    const auto numCategories = static_cast<int> (categoryOrder.size());
    // A category that is not found gives the distance to the end, here 5, which the test below
    // recognises as having no place.
    const auto orderIndex = static_cast<int> (std::distance (
        categoryOrder.begin(), std::find (categoryOrder.begin(), categoryOrder.end(), selection.category)));
    const auto& list = getSubcategories (selection.category);

    // A category that has no place in the catalogue (such as "no colour") starts again from the very first colour.
    if (orderIndex >= numCategories || list.empty())
    {
        const auto first = categoryOrder.front();
        return {first, getSubcategories (first).front()};
    }

    const auto index = getSubcategoryIndex (selection);
    // A known category with a colour it does not offer restarts at that category's first colour,
    // in either direction.
    if (index < 0)
        return {selection.category, list.front()};

    const auto target = index + direction;
    // False for -1 as well as for the list's size, so this one test detects both ends.
    if (juce::isPositiveAndBelow (target, static_cast<int> (list.size())))
        return {selection.category, list[static_cast<size_t> (target)]};

    // The added count keeps the left side from going negative, since % keeps the sign in C++. Back
    // from category 0 gives (0 - 1 + 5) % 5 = 4, and forward from 4 gives 10 % 5 = 0.
    const auto neighbour =
        categoryOrder[static_cast<size_t> ((orderIndex + direction + numCategories) % numCategories)];
    const auto& neighbourList = getSubcategories (neighbour);
    // Going back enters at the last colour, so next undoes previous: before extension 0 comes
    // inversion 5.
    return {neighbour, direction > 0 ? neighbourList.front() : neighbourList.back()};
}

ColourSelection ColourTables::next (const ColourSelection& selection) { return step (selection, 1); }

ColourSelection ColourTables::previous (const ColourSelection& selection) { return step (selection, -1); }

// The set index can differ from the colour's number: voicing 7 gives 10 and inversion 4 gives 8.
// Variations and substitutions have no entry and give nothing, which must be kept apart from the
// valid index 0.
std::optional<std::int32_t> ColourTables::getVoicingSetIndex (const ColourSubcategory& subcategory)
{
    const auto found = voicingSetIndexBySubcategory.find (subcategory);
    if (found == voicingSetIndexBySubcategory.end())
        return std::nullopt;
    return found->second;
}

} // namespace Quorel::Core::MusicTheory
