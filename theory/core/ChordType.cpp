/*
 * Turns the degrees of a chord formula into semitone offsets above a root and works out the
 * interval lists under which the chord can be recognised. A table row brings its own formula,
 * while a derived type first gets one from deriveFormula; both then go through intervalsOfFormula.
 * buildIntervalSets runs for table rows alone, so derived types keep no sets. Everything is
 * computed during construction because the fields are const.
 */
#include "theory/core/ChordType.h"

#include "theory/core/MusicTheoryConstants.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
namespace
{
// The result has one entry per degree, so a position in the formula is also a position in the
// intervals. An unknown degree becomes 0 instead of being skipped, since skipping would shift the
// optional positions after it.
ChordType::Intervals intervalsOfFormula (const juce::StringArray& formula)
{
    ChordType::Intervals result;
    result.reserve ((size_t) formula.size());

    for (const auto& degree : formula)
    {
        const auto found = semitonesByDegree.find (degree);
        result.push_back (found != semitonesByDegree.end() ? found->second : 0);
    }

    return result;
}

// The % operator keeps the sign of a negative value, hence the added 12 and second reduction: -1
// becomes 11.
int floorMod12 (int value) noexcept { return ((value % 12) + 12) % 12; }
} // namespace

// intervalSets reads the member intervals, which is ready because members are initialised in
// declaration order. Moving intervals below intervalSets in the header would break this.
ChordType::ChordType (int rowIndex, const juce::Uuid& rowUuid, const juce::String& rowName,
                      const juce::StringArray& rowFormula, const std::vector<int>& optional, bool minor,
                      const juce::String& rowSuperscript) :
    name (rowName),
    isUnknown (rowName == unknownName), index (rowIndex), uuid (rowUuid), superscript (rowSuperscript),
    formula (rowFormula), isMinor (minor), intervals (intervalsOfFormula (rowFormula)), optionalPositions (optional),
    intervalSets (buildIntervalSets (intervals, optional))
{
}

// Both isMinor and intervals read the member formula, so formula has to stay declared before them.
ChordType::ChordType (const juce::String& derivedName, const std::vector<int>& midiNotes, int rootPitchClass) :
    name (derivedName), isUnknown (derivedName == unknownName), index (derivedIndex), uuid (juce::Uuid::null()),
    superscript (derivedSuperscript), formula (deriveFormula (midiNotes, rootPitchClass)),
    isMinor (formula.contains ("b3")), intervals (intervalsOfFormula (formula))
{
}

bool ChordType::hasInterval (int semitones) const noexcept
{
    return std::find (intervals.begin(), intervals.end(), semitones) != intervals.end();
}

juce::StringArray ChordType::deriveFormula (const std::vector<int>& midiNotes, int rootPitchClass)
{
    std::vector<int> pitchClasses;
    for (const auto note : midiNotes)
        pitchClasses.push_back (floorMod12 (note));

    std::sort (pitchClasses.begin(), pitchClasses.end());
    pitchClasses.erase (std::unique (pitchClasses.begin(), pitchClasses.end()), pitchClasses.end());

    // Puts the root first when it is among the notes; otherwise the ascending order stays.
    const auto start = std::find (pitchClasses.begin(), pitchClasses.end(), rootPitchClass);
    if (start != pitchClasses.end())
        std::rotate (pitchClasses.begin(), start, pitchClasses.end());

    juce::StringArray above, wrapped;

    for (const auto pitchClass : pitchClasses)
    {
        const auto difference = pitchClass - rootPitchClass;

        if (const auto found = degreeBySemitones.find (difference); found != degreeBySemitones.end())
        {
            above.add (found->second);
        }
        else
        {
            // A pitch class below the root is looked up one octave higher. Notes 60, 64, 67 over
            // root 4 come in the order 4, 7, 0 with differences 0, 3, -4, and the last is read as
            // 8. A distance without a degree adds an empty string, so the formula still has one
            // entry per pitch class.
            const auto compound = degreeBySemitones.find (difference + 12);
            wrapped.add (compound != degreeBySemitones.end() ? compound->second : juce::String());
        }
    }

    above.addArray (wrapped);
    return above;
}

std::vector<ChordType::Intervals> ChordType::buildIntervalSets (const Intervals& full, const std::vector<int>& optional)
{
    std::vector<Intervals> sets {full};

    const auto addUnlessPresent = [&sets] (Intervals set)
    {
        if (std::find (sets.begin(), sets.end(), set) == sets.end())
            sets.push_back (std::move (set));
    };

    // Every non-empty combination of optional positions, each new position put in front of the
    // combinations listed so far: for [4, 5] this gives [5], [4, 5], [4].
    std::vector<std::vector<int>> omissions;
    for (auto position = optional.rbegin(); position != optional.rend(); ++position)
    {
        // The count is fixed before the loop, so combinations added for this position are not
        // extended with it again.
        const auto listed = omissions.size();
        for (size_t i = 0; i < listed; ++i)
        {
            auto combination = omissions[i];
            combination.insert (combination.begin(), *position);
            omissions.push_back (std::move (combination));
        }

        omissions.push_back ({*position});
    }

    for (const auto& omission : omissions)
    {
        // Leaving position 2 out of [0, 4, 7, 10] gives [0, 4, 10].
        Intervals set;
        for (size_t i = 0; i < full.size(); ++i)
            if (std::find (omission.begin(), omission.end(), (int) i) == omission.end())
                set.push_back (full[i]);

        addUnlessPresent (std::move (set));
    }

    // Fold each compound degree into the octave, over the sets present when its turn begins.
    for (const auto value : full)
    {
        if (value <= 12)
            continue;

        // [0, 4, 7, 10, 14] adds [0, 2, 4, 7, 10]; the sort keeps the list ascending, as lookups
        // expect. With a second compound degree, its turn also covers the sets folded here, so
        // mixed and fully folded forms both appear.
        const auto present = sets.size();
        for (size_t i = 0; i < present; ++i)
        {
            auto folded = sets[i];
            std::replace (folded.begin(), folded.end(), value, value - 12);
            std::sort (folded.begin(), folded.end());
            addUnlessPresent (std::move (folded));
        }
    }

    return sets;
}

} // namespace Quorel::Core::MusicTheory
