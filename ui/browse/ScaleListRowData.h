#pragma once

#include "theory/scales/Scale.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::UI::Components
{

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
};

} // namespace Quorel::UI::Components
