#include "sequencer/document/BinaryArchiveReader.h"

#include "sequencer/document/UuidText.h"
#include "theory/content/Utf8Text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace Quorel::Core::Sequencer
{
namespace
{

static_assert (std::endian::native == std::endian::little, "the archive holds little-endian numbers");

/** Thrown when the archive promises more than it holds, nests too deep or is otherwise broken. */
struct MalformedArchive
{
};

constexpr size_t countBytes = sizeof (uint64_t);

/** Room made in advance for a count read from the data: nested documents may each claim nearly all
    of the bytes left, so what is made ahead of reading is kept small, and longer lists grow.
*/
constexpr size_t maxReservedItems = 256;

} // namespace

bool BinaryArchiveReader::read (std::string_view archive, SerializedData& document) noexcept
{
    try
    {
        BinaryArchiveReader reader (archive);
        reader.readDocument (document);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void BinaryArchiveReader::readDocument (SerializedData& document)
{
    if (++depth > SerializedData::maxNestingDepth)
        throw MalformedArchive {};

    // An entry is at least its key length and its alternative index.
    const auto count = readCount (countBytes + sizeof (int32_t));
    std::vector<SerializedData::Entry> entries;
    entries.reserve (std::min (count, maxReservedItems));

    try
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto key = readText();
            const auto index = read<int32_t>();
            auto& entry = entries.emplace_back (Data::Utf8Text::mended (key), SerializedData::Value());

            try
            {
                readValue (index, entry.second);
            }
            catch (...)
            {
                entries.pop_back();
                throw;
            }
        }
    }
    catch (...)
    {
        // The entries read before the failure stay.
        document = SerializedData::fromEntries (std::move (entries));
        throw;
    }

    document = SerializedData::fromEntries (std::move (entries));
    --depth;
}

void BinaryArchiveReader::readValue (int32_t index, SerializedData::Value& value)
{
    switch (index)
    {
        case 0:
            return;
        case 1:
            // Read as a byte: any value but 0 or 1 in a bool would be undefined.
            value.emplace<bool> (read<unsigned char>() != 0);
            return;
        case 2:
            value.emplace<unsigned char> (read<unsigned char>());
            return;
        case 3:
            value.emplace<unsigned int> (read<unsigned int>());
            return;
        case 4:
            value.emplace<int> (read<int>());
            return;
        case 5:
            value.emplace<float> (read<float>());
            return;
        case 6:
            value.emplace<double> (read<double>());
            return;
        case 7:
            value.emplace<std::string> (Data::Utf8Text::mended (readText()));
            return;
        case 8:
            readDocument (value.emplace<SerializedData>());
            return;
        case 9:
        {
            // Each document holds at least its own entry count.
            const auto count = readCount (countBytes);
            auto& documents = value.emplace<std::vector<SerializedData>>();
            documents.reserve (std::min (count, maxReservedItems));

            for (size_t i = 0; i < count; ++i)
                readDocument (documents.emplace_back());

            return;
        }
        case 10:
            readArithmeticVector<int> (value);
            return;
        case 11:
            readArithmeticVector<unsigned char> (value);
            return;
        case 12:
            readArithmeticVector<unsigned int> (value);
            return;
        case 13:
            value.emplace<juce::Uuid> (UuidText::fromText (readText()));
            return;
        case 14:
        {
            auto& bytes = value.emplace<SerializedData::Bytes16>();
            std::memcpy (bytes.data(), take (bytes.size()), bytes.size());
            return;
        }
        default:
            break;
    }

    throw MalformedArchive {};
}

template <typename T>
void BinaryArchiveReader::readArithmeticVector (SerializedData::Value& value)
{
    const auto count = readCount (sizeof (T));
    const auto* bytes = take (count * sizeof (T));
    auto& values = value.emplace<std::vector<T>> (count);

    if (count > 0)
        std::memcpy (values.data(), bytes, count * sizeof (T));
}

const char* BinaryArchiveReader::take (size_t size)
{
    if (static_cast<size_t> (end - next) < size)
        throw MalformedArchive {};

    const auto* taken = next;
    next += size;
    return taken;
}

template <typename T>
T BinaryArchiveReader::read()
{
    T value;
    std::memcpy (&value, take (sizeof (T)), sizeof (T));
    return value;
}

size_t BinaryArchiveReader::readCount (size_t minimumBytesPerItem)
{
    const auto count = read<uint64_t>();

    if (count > static_cast<uint64_t> (end - next) / minimumBytesPerItem)
        throw MalformedArchive {};

    return static_cast<size_t> (count);
}

std::string_view BinaryArchiveReader::readText()
{
    const auto length = readCount (1);
    return {take (length), length};
}

} // namespace Quorel::Core::Sequencer
