#pragma once

#include "theory/scales/Scale.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorel::UI::Components
{

/** The lower-case texts (UTF-8) a search compares with one row, made once when the row is added. */
struct ScaleListSearchTexts
{
    std::string name, flatName, sharpName;
    /** The trimmed parts of a name holding "/" ("c#", "db dorian mode"); empty without one. */
    std::vector<std::string> slashTokens;
    /** Each spelling of the root, a space and each alternative name of the scale type. */
    std::vector<std::string> rootedAltNames;
    /** The name with each long word of the search rules that it holds abbreviated. */
    std::vector<std::string> abbreviatedNames;
};

/** One row of the scale list: the scale, its name, how well it matches what was played, its mode and moods. */
struct ScaleListRowData
{
    std::shared_ptr<Core::MusicTheory::Scale> scale;
    juce::String name;
    /** "a/b": recorded notes in the scale / distinct recorded notes. */
    juce::String noteMatch {"0/0"};
    /** "c/d": recorded chords of two or more notes wholly in the scale / such chords. */
    juce::String chordMatch {"0/0"};
    juce::String mode;
    juce::String mood;
    /** Shared between the list's copies of the row; null until the list prepares it. */
    std::shared_ptr<const ScaleListSearchTexts> search;

    /** Whether a row component showing this row would show the other one alike. */
    bool showsSameAs (const ScaleListRowData& other) const
    {
        return scale == other.scale && name == other.name && noteMatch == other.noteMatch
               && chordMatch == other.chordMatch && mode == other.mode && mood == other.mood;
    }
};

} // namespace Quorel::UI::Components
