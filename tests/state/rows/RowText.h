#pragma once

#include "theory/core/Chord.h"
#include "theory/scales/ScalesData.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorel::State::Testing
{

inline std::shared_ptr<Core::MusicTheory::Scale> scale (const char* name)
{
    return Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
}

/** "G 7@3": the root's sharp name, the type and the octave; "-" for an empty entry. */
inline std::string chordText (const Core::MusicTheory::ChordPtr& chord)
{
    if (chord == nullptr)
        return "-";
    return (chord->getRoot()->getSharpName() + " " + chord->getType()->name + "@" + juce::String (chord->getOctave()))
        .toStdString();
}

/** The chords' texts joined by ", ". */
inline std::string rowText (const std::vector<Core::MusicTheory::ChordPtr>& chords)
{
    std::string text;
    for (const auto& chord : chords)
    {
        if (!text.empty())
            text += ", ";
        text += chordText (chord);
    }
    return text;
}

inline std::string notesText (const std::vector<int>& notes)
{
    std::string text;
    for (const auto note : notes)
    {
        if (!text.empty())
            text += " ";
        text += std::to_string (note);
    }
    return text;
}

/** The roots and scale types the row builders are checked on across all keys. */
inline std::vector<std::shared_ptr<Core::MusicTheory::Scale>> commonScalesOnEveryRoot()
{
    const char* const roots[] = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
    const char* const types[] = {"Major scale", "Minor scale", "Harmonic Minor scale", "Dorian mode"};
    std::vector<std::shared_ptr<Core::MusicTheory::Scale>> scales;
    for (const auto* type : types)
        for (const auto* root : roots)
            scales.push_back (scale ((juce::String (root) + " " + type).toRawUTF8()));
    return scales;
}

} // namespace Quorel::State::Testing
