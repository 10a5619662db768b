// Checks shared by the fuzzers of readers of outside text: every string they hand on is well-formed
// UTF-8, or the run stops.
#pragma once

#include "theory/content/Utf8Text.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>

namespace Quorel::Fuzzing
{

inline void requireWellFormed (const juce::String& text)
{
    if (!Core::Data::Utf8Text::isValid (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        std::abort();
}

inline void requireWellFormed (const juce::var& value)
{
    if (value.isString())
        requireWellFormed (value.toString());
    else if (const auto* array = value.getArray())
        for (const auto& element : *array)
            requireWellFormed (element);
}

/** The type, every property name and every string value of the tree and its children. */
inline void requireWellFormed (const juce::ValueTree& tree)
{
    requireWellFormed (tree.getType().toString());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        requireWellFormed (name.toString());
        requireWellFormed (tree[name]);
    }

    for (const auto& child : tree)
        requireWellFormed (child);
}

} // namespace Quorel::Fuzzing
