#pragma once

#include <cstdint>
#include <juce_data_structures/juce_data_structures.h>

namespace Quorel::UI::Utility::DragDescriptionTree
{

/** The binary var of a tree with one property. */
juce::var write (const juce::Identifier& type, const juce::Identifier& property, const juce::var& data);
/** The tree a binary var holds, read as untrusted bytes (its text mended), or an invalid tree. */
juce::ValueTree read (const juce::var& description);
/** The records of a description of the given type: the first element of its data property, when
    that is an array; a void var for anything else. The data goes to data when given. */
juce::var records (const juce::var& description, const juce::Identifier& type, const juce::Identifier& property,
                   juce::var* data = nullptr);
/** Element index of an array var; a void var when the var is no array or too short. */
juce::var at (const juce::var& array, int index);
/** A uid as its unsigned value in a 64-bit var, and back; values outside 32 bits give 0. */
juce::var uidToVar (std::uint32_t uid);
std::uint32_t uidFromVar (const juce::var& value);

} // namespace Quorel::UI::Utility::DragDescriptionTree
