#include "detection/audio/AudioFileChunkCheck.h"

#include <cstdint>
#include <cstring>

namespace Quorel::Core::Analysis
{
namespace
{

struct ChunkHeader
{
    char id[4];
    std::uint32_t size;
};

bool readHeader (juce::InputStream& input, bool bigEndian, ChunkHeader& header)
{
    unsigned char bytes[8];
    if (input.read (bytes, 8) != 8)
        return false;

    std::memcpy (header.id, bytes, 4);
    header.size = bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4);
    return true;
}

bool is (const char (&id)[4], const char* name) { return std::memcmp (id, name, 4) == 0; }

/** The items of a LIST chunk are chunks too: an id, a size and the data. */
bool listItemsFit (juce::InputStream& input, juce::int64 end)
{
    if (!input.setPosition (input.getPosition() + 4))
        return false;

    while (end - input.getPosition() >= 8)
    {
        ChunkHeader item;
        if (!readHeader (input, false, item))
            return false;

        const auto left = end - input.getPosition();
        if (item.size > left)
            return false;

        if (!input.setPosition (input.getPosition() + item.size + (item.size & 1)))
            return false;
    }

    return true;
}

/** An AIFF marker or comment chunk starts with the number of its items, of at least 8 bytes each; the
    framework's reader reads as many as that number says, whatever the chunk holds. */
bool countedItemsFit (juce::InputStream& input, std::uint32_t size)
{
    constexpr std::uint32_t minItemSize = 8;
    unsigned char count[2];

    if (size < 2 || input.read (count, 2) != 2)
        return false;

    return (std::uint32_t) juce::ByteOrder::bigEndianShort (count) * minItemSize <= size - 2;
}

} // namespace

bool AudioFileChunkCheck::isAcceptable (juce::InputStream& input)
{
    const auto total = input.getTotalLength();
    const auto start = input.getPosition();
    char form[12] = {};

    if (total < 12 || input.read (form, 12) != 12)
        return true;

    const auto riff = std::memcmp (form, "RIFF", 4) == 0 || std::memcmp (form, "RF64", 4) == 0;
    const auto aiff = std::memcmp (form, "FORM", 4) == 0
                      && (std::memcmp (form + 8, "AIFF", 4) == 0 || std::memcmp (form + 8, "AIFC", 4) == 0);

    if (!(riff && std::memcmp (form + 8, "WAVE", 4) == 0) && !aiff)
    {
        input.setPosition (start);
        return true;
    }

    auto acceptable = true;

    while (total - input.getPosition() >= 8)
    {
        ChunkHeader chunk;
        if (!readHeader (input, aiff, chunk))
            break;

        const auto left = total - input.getPosition();

        // The sound data is read up to what the file holds; nothing after it matters to the readers.
        if (is (chunk.id, riff ? "data" : "SSND") && chunk.size > left)
            break;

        if (chunk.size > left)
        {
            acceptable = false;
            break;
        }

        const auto end = input.getPosition() + chunk.size;

        if (riff && is (chunk.id, "LIST") && chunk.size >= 4 && !listItemsFit (input, end))
        {
            acceptable = false;
            break;
        }

        if (aiff && (is (chunk.id, "MARK") || is (chunk.id, "COMT")) && !countedItemsFit (input, chunk.size))
        {
            acceptable = false;
            break;
        }

        if (!input.setPosition (juce::jmin (total, end + (chunk.size & 1))))
            break;
    }

    input.setPosition (start);
    return acceptable;
}

bool AudioFileChunkCheck::isAcceptable (const juce::File& file)
{
    juce::FileInputStream input (file);
    return !input.openedOk() || isAcceptable (input);
}

} // namespace Quorel::Core::Analysis
