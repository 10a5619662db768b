#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace Quorel::Core::Data
{

/** Reads value trees in the framework's binary format from bytes that anyone may have written:
    saved plug-in states, presets, the preferences file and drag descriptions.

    The framework's reader trusts every count and size it finds, so a few bytes can make it allocate
    gigabytes or loop for minutes. The bytes are walked here first, with every count and size held to
    the bytes that are left and the nesting held to maxDepth, and each property name must appear once
    in its tree, as the framework writes it (its reader compares a repeated name's values, and two empty
    binary values then meet in a memcmp of null); only a well-formed tree reaches the framework's
    reader. Names and string values that are not well-formed UTF-8 are mended first (see
    Utf8Text), because the framework's string functions read a broken sequence past its end. Numbers that
    are not finite are then removed from the tree, because the framework turns a double into an int
    whenever it makes text or an int of it.
*/
class UntrustedValueTree
{
public:
    /** Trees inside trees, and arrays inside values, each count as one level. */
    static constexpr int maxDepth = 32;

    /** The framework finds a property by a linear search, so a tree with very many is slow to build. */
    static constexpr int maxPropertiesPerTree = 4096;

    /** Trees and array elements in one input. */
    static constexpr int maxItems = 1 << 18;

    /** Whether the bytes start with one whole tree that the framework reads exactly as written: every
        count and size within the bytes left, no empty type or property name, no property name twice in
        one tree, no negative count, and within the limits above. Bytes after the tree are ignored, as the framework
       ignores them. Text that is not UTF-8 does not make the bytes ill-formed: read mends it. */
    static bool isWellFormed (const void* data, size_t size);

    /** The tree the bytes hold, its text mended, or an invalid tree (and a log line naming the source)
        when they are not well formed. */
    static juce::ValueTree read (const void* data, size_t size, const juce::String& source);

    /** The same for a whole file; a file larger than maxFileSize is refused unread. */
    static juce::ValueTree readFile (const juce::File& file, juce::int64 maxFileSize);

    /** Removes every double that is not finite from the tree's properties and their arrays, in the
        tree and all its children. */
    static void removeNonFiniteNumbers (juce::ValueTree& tree);
};

} // namespace Quorel::Core::Data
