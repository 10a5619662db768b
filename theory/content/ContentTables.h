#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorel::Core::Data
{
/** One entry of the chord-set or Explore table, as written (texts as found, absent keys empty). */
struct ContentTableEntry
{
    juce::String name, type, category, source, subfolder, uuid;

    /** The "intervals" of every voicing object, in order. */
    std::vector<std::vector<int>> voicings;
};

/** A group of a table: its key and its entries in document order. */
struct ContentTableGroup
{
    juce::String name;
    std::vector<ContentTableEntry> entries;
};

/** One row of the content tag table; only the keys the library reads. */
struct ContentTag
{
    juce::String type, name, subCategory, moods;
};

/** The groups of a chord-set or Explore table (a JSON object of arrays of entries); nothing when the text is
    not such a document. */
std::vector<ContentTableGroup> readContentTable (const char* text, size_t numBytes);

/** The rows of the tag table (a JSON array of objects); nothing when the text is not such a document. */
std::vector<ContentTag> readContentTags (const char* text, size_t numBytes);

/** The bytes of a table stream, without a copy when it already lies in memory. */
class TableText
{
public:
    explicit TableText (juce::InputStream* stream);

    const char* data() const noexcept { return text; }
    size_t size() const noexcept { return numBytes; }

private:
    juce::MemoryBlock block;
    const char* text = nullptr;
    size_t numBytes = 0;
};

} // namespace Quorel::Core::Data
