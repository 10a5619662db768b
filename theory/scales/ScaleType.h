#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    A named interval pattern such as "Dorian mode", with its family of modes and character words.

    Created once per row of the scale table and shared, unchanged, by the library and every scale of the type,
    so types compare by pointer.
*/
class ScaleType
{
public:
    ScaleType (int index, const juce::String& name, const juce::StringArray& formula, int priority,
               const juce::StringArray& altNames, const juce::StringArray& styles, int degree,
               const juce::String& parentScale, const juce::String& modDisplayName, const juce::Uuid& uuid);

    /** The row's position in the scale table. */
    int getIndex() const noexcept { return index; }
    const juce::String& getName() const noexcept { return name; }

    /** Formula degrees in order, such as "1", "2", "b3". */
    const juce::StringArray& getFormula() const noexcept { return formula; }

    /** Ranking weight (20 to 100); higher ranks first in analysis and search. */
    int getPriority() const noexcept { return priority; }

    /** Semitones above the root of each formula entry, rising from 0. */
    const std::vector<int>& getIntervals() const noexcept { return intervals; }

    const juce::StringArray& getAltNames() const noexcept { return altNames; }

    /** Character words such as "Jazzy" or "World Music". */
    const juce::StringArray& getStyles() const noexcept { return styles; }

    /** The mode number within the family, from 1. */
    int getDegree() const noexcept { return degree; }

    /** The family name in lower case ("harmonic minor"). */
    const juce::String& getParentScale() const noexcept { return parentScale; }

    /** Short mode name in lower case; it may hold a line feed. */
    const juce::String& getModDisplayName() const noexcept { return modDisplayName; }

    /** True when one of the styles is "TBD". */
    bool isToBeDetermined() const noexcept { return toBeDetermined; }

    const juce::Uuid& getUuid() const noexcept { return uuid; }

    /** Family and mode number, such as "Harmonic minor  3rd". */
    const juce::String& getModeLabel() const noexcept { return modeLabel; }

    /** The Roman numeral of each formula entry, accidentals dropped ("b3" reads "III"). */
    const juce::StringArray& getNumerals() const noexcept { return numerals; }

    /** The family name with a capital first letter, such as "Harmonic minor". */
    juce::String getParentScaleName() const;

    /** Whether the first formula entry that mentions the third is exactly "b3". */
    bool isMinor() const noexcept;

    /** The English ordinal of a number: "1st", "2nd", "11th", "23rd". */
    static juce::String toOrdinal (int number);

    /** The numeral of a formula degree from its last digit, or the empty text when that is no degree. */
    static juce::String getNumeralForDegree (const juce::String& formulaDegree);

private:
    const int index;
    const juce::String name;
    const juce::StringArray formula;
    const int priority;
    const std::vector<int> intervals;
    const juce::StringArray altNames;
    const juce::StringArray styles;
    const int degree;
    const juce::String parentScale;
    const juce::String modDisplayName;
    const bool toBeDetermined;
    const juce::Uuid uuid;
    const juce::String modeLabel;
    const juce::StringArray numerals;
    const bool minor;

    JUCE_DECLARE_NON_COPYABLE (ScaleType)
};

} // namespace Quorel::Core::MusicTheory
