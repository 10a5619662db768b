#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    Semitone offsets that place a chord's notes, with a name that says how to read them. Never changed after
    construction; chords share voicings by pointer.
*/
struct Voicing
{
    /** Offsets above the root of a chord type; rootPitch is the root's pitch class. */
    static inline const juce::String chordName {"chord"};

    /** Offsets of played notes above the C at or below the lowest of them (rootPitch). */
    static inline const juce::String namedName {"named"};

    /** The rest chord's voicing: no offsets. */
    static inline const juce::String restName {"rest"};

    /** Names chord sets give their voicings; the first four are absolute and transposed by the voicing. */
    static inline const juce::String songName {"song"};
    static inline const juce::String artistName {"artist"};
    static inline const juce::String userName {"user"};
    static inline const juce::String communityName {"community"};
    static inline const juce::String voicingName {"voicing"};

    Voicing (std::vector<int> intervalsToUse, const juce::String& nameToUse, int rootPitchToUse,
             int transpositionToUse) :
        intervals (std::move (intervalsToUse)),
        name (nameToUse), rootPitch (rootPitchToUse), transposition (transpositionToUse)
    {
    }

    /** True for the names whose offsets are absolute note positions rather than scale degrees. */
    bool isAbsolute() const noexcept
    {
        return name == songName || name == artistName || name == userName || name == voicingName
               || name == communityName;
    }

    const std::vector<int> intervals;
    const juce::String name;
    const int rootPitch;
    const int transposition;
};

using VoicingPtr = std::shared_ptr<Voicing>;

} // namespace Quorel::Core::MusicTheory
