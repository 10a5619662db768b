#include "detection/audio/AudioFileChunkCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

/** The chunks the readers need to read the sound; every other chunk is kept from them. */
bool isSoundChunk (const char (&id)[4], bool riff)
{
    return riff ? is (id, "fmt ") || is (id, "data") || is (id, "ds64")
                : is (id, "COMM") || is (id, "SSND") || is (id, "FVER");
}

/** An RF64 file's ds64 chunk gives the sound data's size in 64 bits; the WAV reader moves past the
    sound by that size, not by the 32 bits of the data chunk's header. 0 when there is none. */
juce::int64 rf64DataSize (juce::InputStream& input, const ChunkHeader& first)
{
    unsigned char sizes[16];

    if (!is (first.id, "ds64") || first.size < 28 || input.read (sizes, 16) != 16)
        return 0;

    const auto size = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
    return juce::jmax<juce::int64> (0, size);
}

/** Walks the chunks as the readers do. Returns false when the file is not acceptable; otherwise notes
    in hidden (when given) where the id of each chunk to keep from the readers starts. */
bool walkChunks (juce::InputStream& input, std::vector<juce::int64>* hidden)
{
    const auto total = input.getTotalLength();
    char form[12] = {};

    if (total < 12 || input.read (form, 12) != 12)
        return true;

    const auto rf64 = std::memcmp (form, "RF64", 4) == 0;
    const auto riff = std::memcmp (form, "RIFF", 4) == 0 || rf64;
    const auto aiff = std::memcmp (form, "FORM", 4) == 0
                      && (std::memcmp (form + 8, "AIFF", 4) == 0 || std::memcmp (form + 8, "AIFC", 4) == 0);

    if (!(riff && std::memcmp (form + 8, "WAVE", 4) == 0) && !aiff)
        return true;

    juce::int64 dataSize = -1;

    while (total - input.getPosition() >= 8)
    {
        const auto idPosition = input.getPosition();
        ChunkHeader chunk;
        if (!readHeader (input, aiff, chunk))
            break;

        const auto start = input.getPosition();
        const auto left = total - start;
        juce::int64 size = chunk.size;

        if (rf64 && dataSize < 0)
        {
            dataSize = rf64DataSize (input, chunk);
            input.setPosition (start);
        }

        const auto isData = is (chunk.id, riff ? "data" : "SSND");
        if (isData && rf64 && dataSize > 0)
            size = dataSize;

        // The sound data is read up to what the file holds; nothing after it matters to the readers.
        if (isData && size > left)
            break;

        if (size > left)
            return false;

        const auto end = start + size;

        if (riff && is (chunk.id, "LIST") && size >= 4 && !listItemsFit (input, end))
            return false;

        if (aiff && (is (chunk.id, "MARK") || is (chunk.id, "COMT")) && !countedItemsFit (input, chunk.size))
            return false;

        if (hidden != nullptr && !isSoundChunk (chunk.id, riff) && (aiff || size > 0))
            hidden->push_back (idPosition);

        if (!input.setPosition (juce::jmin (total, end + (size & 1))))
            break;
    }

    return true;
}

/** A file's bytes with the ids at the given positions (ascending) read as "JUNK". */
class HiddenChunksStream : public juce::InputStream
{
public:
    HiddenChunksStream (std::unique_ptr<juce::InputStream> sourceStream, std::vector<juce::int64> idPositions) :
        source (std::move (sourceStream)), hidden (std::move (idPositions))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        const auto start = source->getPosition();
        const auto count = source->read (destination, maxBytes);
        if (count <= 0)
            return count;

        const auto end = start + count;
        auto* bytes = static_cast<char*> (destination);

        for (auto id = std::lower_bound (hidden.begin(), hidden.end(), start - 3); id != hidden.end() && *id < end;
             ++id)
            for (juce::int64 i = 0; i < 4; ++i)
                if (const auto at = *id + i; at >= start && at < end)
                    bytes[at - start] = "JUNK"[i];

        return count;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    const std::vector<juce::int64> hidden;
};

} // namespace

bool AudioFileChunkCheck::isAcceptable (juce::InputStream& input)
{
    const auto start = input.getPosition();
    const auto acceptable = walkChunks (input, nullptr);
    input.setPosition (start);
    return acceptable;
}

bool AudioFileChunkCheck::isAcceptable (const juce::File& file)
{
    juce::FileInputStream input (file);
    return !input.openedOk() || isAcceptable (input);
}

std::unique_ptr<juce::InputStream> AudioFileChunkCheck::openForReaders (const juce::File& file)
{
    auto input = std::make_unique<juce::FileInputStream> (file);
    std::vector<juce::int64> hidden;

    if (!input->openedOk() || !walkChunks (*input, &hidden) || !input->setPosition (0))
        return nullptr;

    if (hidden.empty())
        return input;

    return std::make_unique<HiddenChunksStream> (std::move (input), std::move (hidden));
}

std::unique_ptr<juce::AudioFormatReader> AudioFileChunkCheck::createReaderFor (juce::AudioFormatManager& formats,
                                                                               const juce::File& file)
{
    auto input = openForReaders (file);
    if (input == nullptr)
        return nullptr;

    for (auto* format : formats)
    {
        if (!format->canHandleFile (file) || !input->setPosition (0))
            continue;

        // A reader that takes the stream owns it from then on.
        if (std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (input.get(), false));
            reader != nullptr)
        {
            input.release();
            return reader;
        }
    }

    return nullptr;
}

} // namespace Quorel::Core::Analysis
