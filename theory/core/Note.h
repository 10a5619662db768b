#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::Core::MusicTheory
{
/**
    One of the twelve pitch classes (or the empty note, pitch class -1).

    Table notes are unique shared objects created by NotesData, so two notes are the same note exactly when
    they are the same object. Nothing changes a note after construction.
*/
struct Note
{
    Note (const juce::Uuid& uuid, int pitchClass, bool isAccidental, const juce::String& name,
          const juce::String& flatName, const juce::String& sharpName);

    /** Plain name for a white key, otherwise the flat name ("Ab", never "Abb" for G). */
    juce::String getFlatName() const;

    /** Plain name for a white key, otherwise the sharp name. */
    juce::String getSharpName() const;

    /** This note written on one of the natural letters "C" to "B", e.g. B on "C" is "Cb", C on "B" is "B#".
        Up to six accidentals are written; beyond that the other accidental is used. */
    juce::String getNameForLetter (const juce::String& letter) const;

    /** |other - this| in pitch classes (0 to 11), not circular: C and B are 11 apart. */
    int getDistance (const Note& other) const noexcept;

    /** Semitones up from this note to other, 0 to 11. */
    int getIntervalTo (const Note& other) const noexcept;

    const juce::Uuid uuid;
    const int pitchClass;
    const bool isAccidental;
    const juce::String name;
    const juce::String flatName;
    const juce::String sharpName;
};

} // namespace Quorel::Core::MusicTheory
