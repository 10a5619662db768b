/*
 * Reads content tables and tag lists from JSON text in a single forward pass. Both public readers
 * check the kind of a value before entering it, skip values of an unexpected kind, and hand back
 * an empty list if reading fails anywhere, never a partial one. Table entries go through two
 * helpers, one for the entry and one for its voicings, whose false result is passed up unchanged.
 * The stream wrapper at the end exposes a stream's bytes as a pointer and a size, the form in
 * which the readers take their text.
 */
#include "theory/content/ContentTables.h"

#include "theory/content/JsonReader.h"

namespace Quorel::Core::Data
{
namespace
{
// Appends one list of ints per object that has an "intervals" array. A value that is not an array
// is skipped and counts as success with no voicings.
bool readIntervals (JsonReader& reader, std::vector<std::vector<int>>& voicings)
{
    if (reader.peek() != JsonReader::Kind::array)
        return reader.skipValue();

    reader.beginArray();

    while (reader.nextElement())
    {
        if (reader.peek() != JsonReader::Kind::object)
        {
            if (!reader.skipValue())
                return false;
            continue;
        }

        reader.beginObject();
        std::string_view key;
        std::vector<int> intervals;
        bool hasIntervals = false;

        while (reader.nextKey (key))
        {
            if (key == "intervals" && reader.peek() == JsonReader::Kind::array)
            {
                // A repeated "intervals" array replaces the earlier one instead of extending it.
                intervals.clear();
                hasIntervals = true;
                reader.beginArray();
                while (reader.nextElement())
                {
                    int value = 0;
                    // Elements are not skipped by kind here: one that cannot be read as an int
                    // fails the entry and with it the whole table.
                    if (!reader.readInt (value))
                        return false;
                    intervals.push_back (value);
                }
            }
            else if (!reader.skipValue())
            {
                return false;
            }
        }

        // An empty "intervals" array still adds an empty voicing; an object without such an array
        // adds nothing. The flag tells the two apart.
        if (hasIntervals)
            voicings.push_back (std::move (intervals));
    }

    return !reader.hasFailed();
}

// The caller must have peeked an object. Fields whose keys are absent keep their initial values,
// and unknown keys are skipped.
bool readEntry (JsonReader& reader, ContentTableEntry& entry)
{
    reader.beginObject();
    std::string_view key;

    while (reader.nextKey (key))
    {
        auto* text = key == "name"        ? &entry.name
                     : key == "type"      ? &entry.type
                     : key == "category"  ? &entry.category
                     : key == "source"    ? &entry.source
                     : key == "subfolder" ? &entry.subfolder
                     : key == "uuid"      ? &entry.uuid
                                          : nullptr;

        if (text != nullptr)
        {
            if (!reader.readText (*text))
                return false;
        }
        else if (key == "voicings")
        {
            // For a repeated "voicings" key, the last one counts.
            entry.voicings.clear();
            if (!readIntervals (reader, entry.voicings))
                return false;
        }
        else if (!reader.skipValue())
        {
            return false;
        }
    }

    return !reader.hasFailed();
}
} // namespace

std::vector<ContentTableGroup> readContentTable (const char* text, size_t numBytes)
{
    std::vector<ContentTableGroup> groups;
    JsonReader reader (text, numBytes);

    if (reader.peek() != JsonReader::Kind::object)
        return {};

    reader.beginObject();
    std::string_view key;

    while (reader.nextKey (key))
    {
        if (reader.peek() != JsonReader::Kind::array)
        {
            if (!reader.skipValue())
                return {};
            continue;
        }

        // A repeated key replaces the earlier group in its place, as a JSON object does.
        const auto name = juce::String::fromUTF8 (key.data(), (int) key.size());
        auto group = std::find_if (groups.begin(), groups.end(), [&] (const auto& g) { return g.name == name; });
        // Inserting may reallocate the vector and invalidate iterators, so group is taken from the
        // result of insert. Nothing else is inserted while the entries are read.
        if (group == groups.end())
            group = groups.insert (groups.end(), ContentTableGroup {name, {}});
        else
            group->entries.clear();

        reader.beginArray();
        while (reader.nextElement())
        {
            if (reader.peek() != JsonReader::Kind::object)
            {
                if (!reader.skipValue())
                    return {};
                continue;
            }

            ContentTableEntry entry;
            if (!readEntry (reader, entry))
                return {};
            group->entries.push_back (std::move (entry));
        }
    }

    // Content left over after the closing brace discards all the groups, even if each of them was
    // read without error.
    return reader.isAtEnd() ? groups : std::vector<ContentTableGroup>();
}

std::vector<ContentTag> readContentTags (const char* text, size_t numBytes)
{
    std::vector<ContentTag> tags;
    JsonReader reader (text, numBytes);

    if (reader.peek() != JsonReader::Kind::array)
        return {};

    reader.beginArray();

    while (reader.nextElement())
    {
        if (reader.peek() != JsonReader::Kind::object)
        {
            if (!reader.skipValue())
                return {};
            continue;
        }

        ContentTag tag;
        reader.beginObject();
        std::string_view key;

        while (reader.nextKey (key))
        {
            auto* target = key == "Type"           ? &tag.type
                           : key == "Name"         ? &tag.name
                           : key == "Sub Category" ? &tag.subCategory
                           : key == "Feel/Mood"    ? &tag.moods
                                                   : nullptr;

            // Whichever of the two calls runs must succeed, or the whole list is given up.
            if (!(target != nullptr ? reader.readText (*target) : reader.skipValue()))
                return {};
        }

        // Every object adds a tag, even one with none of the known keys, whose fields then stay as
        // initialised.
        tags.push_back (std::move (tag));
    }

    return reader.isAtEnd() ? tags : std::vector<ContentTag>();
}

TableText::TableText (juce::InputStream* stream)
{
    if (stream == nullptr)
        return;

    // A memory stream is used in place, without a copy, so its data must stay alive while text is
    // in use. The position must be 0 because getData gives the whole buffer, including bytes that
    // were already read.
    if (auto* memory = dynamic_cast<juce::MemoryInputStream*> (stream); memory != nullptr && memory->getPosition() == 0)
    {
        text = static_cast<const char*> (memory->getData());
        numBytes = memory->getDataSize();
        return;
    }

    // Other streams are copied from their current position to the end. The text then points into
    // this object's own block, which must not change while the text is in use.
    stream->readIntoMemoryBlock (block);
    text = static_cast<const char*> (block.getData());
    numBytes = block.getSize();
}

} // namespace Quorel::Core::Data
