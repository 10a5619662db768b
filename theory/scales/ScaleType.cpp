/*
 * Turns one row of the scale table into an unchanging type whose derived values are worked out
 * once, at construction. Semitones come from the degree table, numerals from the last digit of
 * each formula entry, and the minor flag from the first entry that mentions a third. The
 * constructor stores these results, so asking for them later needs no parsing.
 */
#include "theory/scales/ScaleType.h"

#include "theory/core/MusicTheoryConstants.h"

namespace Quorel::Core::MusicTheory
{
namespace
{
std::vector<int> toIntervals (const juce::StringArray& formula)
{
    // Same conversion as the chord-type table: a text that names no degree counts as the root.
    std::vector<int> result;
    result.reserve ((size_t) formula.size());
    for (const auto& entry : formula)
    {
        const auto found = semitonesByDegree.find (entry);
        result.push_back (found != semitonesByDegree.end() ? found->second : 0);
    }
    return result;
}

juce::StringArray toNumerals (const juce::StringArray& formula)
{
    juce::StringArray result;
    for (const auto& entry : formula)
        result.add (ScaleType::getNumeralForDegree (entry));
    return result;
}

juce::String capitalise (const juce::String& text) { return text.substring (0, 1).toUpperCase() + text.substring (1); }

// The first entry holding a '3' settles the answer: "1, b3, 3" is minor, "1, 3, b3" is not, and a
// formula without a '3' is not minor either.
bool computeIsMinor (const juce::StringArray& formula)
{
    for (const auto& entry : formula)
        if (entry.containsChar ('3'))
            return entry == "b3";
    return false;
}
} // namespace

// The derived members are built from the parameters, not from other members, so they do not depend
// on the order in which the fields are declared.
ScaleType::ScaleType (int rowIndex, const juce::String& typeName, const juce::StringArray& typeFormula,
                      int typePriority, const juce::StringArray& typeAltNames, const juce::StringArray& typeStyles,
                      int typeDegree, const juce::String& family, const juce::String& shortName,
                      const juce::Uuid& typeUuid) :
    index (rowIndex),
    name (typeName), formula (typeFormula), priority (typePriority), intervals (toIntervals (typeFormula)),
    altNames (typeAltNames), styles (typeStyles), degree (typeDegree), parentScale (family), modDisplayName (shortName),
    toBeDetermined (typeStyles.contains ("TBD")), uuid (typeUuid),
    modeLabel (capitalise (family) + "  " + toOrdinal (typeDegree)), numerals (toNumerals (typeFormula)),
    minor (computeIsMinor (typeFormula))
{
}

juce::String ScaleType::getParentScaleName() const { return capitalise (parentScale); }

bool ScaleType::isMinor() const noexcept { return minor; }

juce::String ScaleType::toOrdinal (int number)
{
    const auto lastTwo = std::abs (number) % 100;
    const auto last = lastTwo % 10;
    const char* suffix = "th";
    // Numbers ending in 10 to 19 keep "th" whatever their last digit: 111 leaves 11 and gives
    // "111th", while 23 leaves 3 and gives "23rd".
    if (lastTwo < 10 || lastTwo > 19)
        suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return juce::String (number) + suffix;
}

juce::String ScaleType::getNumeralForDegree (const juce::String& formulaDegree)
{
    // An empty text yields the null character here and so fails the digit test.
    const auto last = formulaDegree.getLastCharacter();
    if (!juce::CharacterFunctions::isDigit (last))
        return {};

    const auto degreeNumber = static_cast<int> (last - '0');
    if (degreeNumber < 1)
        return {};
    // For "b3" the digit 3 picks index 2, "III"; the remainder wraps a digit beyond the table back
    // into it.
    return romanNumerals[(size_t) ((degreeNumber - 1) % (int) romanNumerals.size())];
}

} // namespace Quorel::Core::MusicTheory
