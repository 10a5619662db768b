#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/** The colour part of a chord-colour setting: what kind of alteration, and which one of that kind. */
struct ColourSubcategory
{
    enum class Type : std::uint8_t
    {
        extension = 0,
        inversion = 1,
        variation = 2,
        substitution = 3,
        voicing = 4,
        none = 5
    };

    Type type = Type::none;
    std::int32_t number = 0;

    /** Two "none" values are equal whatever their numbers. */
    bool operator== (const ColourSubcategory& other) const noexcept
    {
        return type == other.type && (type == Type::none || number == other.number);
    }

    bool operator!= (const ColourSubcategory& other) const noexcept { return !operator== (other); }

    /** Consistent with operator==: the number of a "none" value does not take part. */
    struct Hash
    {
        std::size_t operator() (const ColourSubcategory& value) const noexcept
        {
            const auto typeBits = static_cast<std::size_t> (value.type);
            if (value.type == Type::none)
                return typeBits;
            return (static_cast<std::size_t> (static_cast<std::uint32_t> (value.number)) << 3) ^ typeBits;
        }
    };

    /** The word a type is saved under ("Extension", ...); empty for none. */
    static juce::String getTypeWord (Type type);

    /** The type saved under a word; none for a word that names no type. */
    static Type getTypeForWord (const juce::String& word);
};

/** A colour category number together with its subcategory. Category 6 with type none means no colour. */
struct ColourSelection
{
    static constexpr std::int32_t noCategory = 6;

    std::int32_t category = noCategory;
    ColourSubcategory subcategory;

    bool operator== (const ColourSelection& other) const noexcept
    {
        return category == other.category && subcategory == other.subcategory;
    }

    bool operator!= (const ColourSelection& other) const noexcept { return !operator== (other); }
};

namespace Detail
{
/** The colours of one type numbered 0 to count - 1. */
inline std::vector<ColourSubcategory> makeColourList (ColourSubcategory::Type type, int count)
{
    std::vector<ColourSubcategory> list;
    for (int number = 0; number < count; ++number)
        list.push_back ({type, number});
    return list;
}
} // namespace Detail

/**
    The fixed chord-colour catalogue: which colours exist, in which order the arrows step through them, and
    which of them are realised by one of the built-in Voicings chord sets.

    The tables are built during static initialisation and never change, so any thread may read them.
*/
class ColourTables
{
public:
    using SubcategoryList = std::vector<ColourSubcategory>;

    // Inline so that any translation unit's statics that include this header see the tables built first.

    /** The colour categories in stepping order. */
    static inline const std::vector<std::int32_t> categoryOrder {0, 1, 2, 3, 4};

    /** The subcategories each category offers, in order. Inversion 6 is labelled but offered by no category. */
    static inline const std::unordered_map<std::int32_t, SubcategoryList> subcategoriesByCategory {
        {0, Detail::makeColourList (ColourSubcategory::Type::extension, 9)},
        {1, Detail::makeColourList (ColourSubcategory::Type::voicing, 11)},
        {2, Detail::makeColourList (ColourSubcategory::Type::variation, 7)},
        {3, Detail::makeColourList (ColourSubcategory::Type::substitution, 9)},
        {4, Detail::makeColourList (ColourSubcategory::Type::inversion, 6)},
    };

    /** The index of the Voicings chord set that realises a colour, for the colours that have one. */
    static inline const std::unordered_map<ColourSubcategory, std::int32_t, ColourSubcategory::Hash>
        voicingSetIndexBySubcategory {
            {{ColourSubcategory::Type::voicing, 0}, 0},    {{ColourSubcategory::Type::voicing, 1}, 1},
            {{ColourSubcategory::Type::voicing, 2}, 2},    {{ColourSubcategory::Type::voicing, 3}, 3},
            {{ColourSubcategory::Type::voicing, 4}, 4},    {{ColourSubcategory::Type::voicing, 5}, 5},
            {{ColourSubcategory::Type::voicing, 6}, 6},    {{ColourSubcategory::Type::voicing, 7}, 10},
            {{ColourSubcategory::Type::inversion, 4}, 8},  {{ColourSubcategory::Type::inversion, 5}, 11},
            {{ColourSubcategory::Type::inversion, 6}, 13}, {{ColourSubcategory::Type::extension, 6}, 7},
            {{ColourSubcategory::Type::extension, 7}, 9},  {{ColourSubcategory::Type::extension, 8}, 12},
        };

    /** The display label of a colour ("EXT: 7ths"); "Colour" for anything the catalogue does not name. */
    static juce::String getName (const ColourSubcategory& subcategory);

    /** The name the colours pop-up shows for a category ("Extensions"); empty for an unknown category. */
    static juce::String getCategoryName (std::int32_t category);

    /** The subcategories of a category; one shared empty list for a category that offers none. */
    static const SubcategoryList& getSubcategories (std::int32_t category);

    /** The position of a selection within its own category's list, or -1. */
    static int getSubcategoryIndex (const ColourSelection& selection);

    /** The next colour, wrapping into the following category and from the last category to the first. */
    static ColourSelection next (const ColourSelection& selection);

    /** The previous colour, wrapping into the preceding category and from the first category to the last. */
    static ColourSelection previous (const ColourSelection& selection);

    /** The Voicings chord-set index that realises a colour, if one does. */
    static std::optional<std::int32_t> getVoicingSetIndex (const ColourSubcategory& subcategory);

private:
    static ColourSelection step (const ColourSelection& selection, int direction);
};

} // namespace Quorel::Core::MusicTheory
