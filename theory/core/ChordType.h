#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    A named interval pattern above a root ("maj7", "min7(b5)"), or a derived type made at run time for note
    sets no table row describes ("?", "maj second", "maj b9 9", "Rest"). Never changed after construction.
*/
class ChordType
{
public:
    using Intervals = std::vector<int>;

    /** Index and superscript of every derived type. */
    static constexpr int derivedIndex = 999;
    static constexpr const char* derivedSuperscript = "*";

    /** Name of the type of an unrecognised chord. */
    static constexpr const char* unknownName = "?";

    /** A table row. Intervals come from the formula; interval sets from the intervals and the positions of
        the degrees that may be left out. */
    ChordType (int index, const juce::Uuid& uuid, const juce::String& name, const juce::StringArray& formula,
               const std::vector<int>& optionalPositions, bool isMinor, const juce::String& superscript);

    /** A derived type: formula from the notes above rootPitchClass, minor when it holds a minor third. */
    ChordType (const juce::String& name, const std::vector<int>& midiNotes, int rootPitchClass);

    /** Semitones above the root of each formula entry, compound degrees kept (a ninth is 14). */
    Intervals getIntervals() const { return intervals; }

    bool hasInterval (int semitones) const noexcept;

    /** Formula of arbitrary notes above a root pitch class: degrees reachable upwards first, then those that
        wrap below the root (C, E, G above E gives "1", "b3", "#5"). */
    static juce::StringArray deriveFormula (const std::vector<int>& midiNotes, int rootPitchClass);

    const juce::String name;
    const bool isUnknown;
    const int index;
    const juce::Uuid uuid;
    const juce::String superscript;
    const juce::StringArray formula;
    const bool isMinor;
    const Intervals intervals;

    /** Positions in the formula of degrees that may be left out (table types only). */
    const std::vector<int> optionalPositions;

    /** The interval lists under which recognition finds this type: the full list, the lists without each
        combination of optional degrees, and their forms with compound degrees folded into the octave.
        Empty for derived types. */
    const std::vector<Intervals> intervalSets;

private:
    static std::vector<Intervals> buildIntervalSets (const Intervals& intervals, const std::vector<int>& optional);
};

using ChordTypePtr = std::shared_ptr<ChordType>;

} // namespace Quorel::Core::MusicTheory
