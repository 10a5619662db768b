/*
 * Flattens a SerializedData tree into one block at the end of a string, in two walks. The first
 * adds up the exact size and gives up when documents nest too deep; the second copies the bytes
 * through an advancing pointer that has no bounds check. The second relies wholly on the first, so
 * the size payloadSize gives for an alternative has to match what writeValue puts out for it.
 */
#include "sequencer/document/BinaryArchiveWriter.h"

#include "sequencer/document/UuidText.h"

#include <bit>
#include <type_traits>

namespace Quorel::Core::Sequencer
{
namespace
{

// Numbers are copied out of memory byte for byte, so the host's byte order becomes the archive's.
static_assert (std::endian::native == std::endian::little, "the archive holds little-endian numbers");

constexpr size_t countBytes = sizeof (uint64_t);

} // namespace

bool BinaryArchiveWriter::append (std::string& out, const SerializedData& document)
{
    const auto size = archiveSize (document, 1);

    if (!size.has_value())
        return false;

    // Kept as an offset because resize may move the buffer; the write pointer is taken only
    // afterwards. Bytes already in out stay in front of the archive.
    const auto start = out.size();
    out.resize (start + *size);
    BinaryArchiveWriter writer (out.data() + start);
    writer.writeDocument (document);
    jassert (writer.out == out.data() + out.size());
    return true;
}

std::optional<size_t> BinaryArchiveWriter::archiveSize (const SerializedData& document, int depth)
{
    if (depth > SerializedData::maxNestingDepth)
        return std::nullopt;

    auto total = countBytes;

    for (const auto& [key, value] : document)
    {
        const auto payload = payloadSize (value, depth);

        if (!payload.has_value())
            return std::nullopt;

        // A document holding only the key "tempo" with a float takes 8 + (8 + 5 + 4 + 4) = 29
        // bytes.
        total += countBytes + key.size() + sizeof (int32_t) + *payload;
    }

    return total;
}

std::optional<size_t> BinaryArchiveWriter::payloadSize (const SerializedData::Value& value, int depth)
{
    // The last branch serves the lists of numbers: three ints take 8 + 3 * 4 = 20 bytes. Bytes16
    // needs its own branch before it, since it too has size() and value_type and would be counted
    // with a length that is not written.
    return std::visit (
        [depth] (const auto& payload) -> std::optional<size_t>
        {
            using T = std::decay_t<decltype (payload)>;

            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_arithmetic_v<T>)
                return sizeof (T);
            else if constexpr (std::is_same_v<T, std::string>)
                return countBytes + payload.size();
            else if constexpr (std::is_same_v<T, SerializedData>)
                return archiveSize (payload, depth + 1);
            else if constexpr (std::is_same_v<T, std::vector<SerializedData>>)
            {
                auto total = countBytes;

                for (const auto& document : payload)
                {
                    // The list adds no level of its own: its documents are one deeper than the
                    // document holding the list, as in the reader.
                    const auto size = archiveSize (document, depth + 1);

                    if (!size.has_value())
                        return std::nullopt;

                    total += *size;
                }

                return total;
            }
            else if constexpr (std::is_same_v<T, juce::Uuid>)
                return countBytes + UuidText::length;
            else if constexpr (std::is_same_v<T, SerializedData::Bytes16>)
                return payload.size();
            else
                return countBytes + payload.size() * sizeof (typename T::value_type);
        },
        value);
}

// The recursion needs no depth check because archiveSize has already refused deeper trees.
void BinaryArchiveWriter::writeDocument (const SerializedData& document) noexcept
{
    putCount (document.size());

    for (const auto& [key, value] : document)
    {
        putCount (key.size());
        putBytes (key.data(), key.size());
        writeValue (value);
    }
}

void BinaryArchiveWriter::writeValue (const SerializedData::Value& value) noexcept
{
    putRaw (static_cast<int32_t> (value.index()));

    std::visit (
        [this] (const auto& payload)
        {
            using T = std::decay_t<decltype (payload)>;

            if constexpr (std::is_same_v<T, std::monostate>)
            {
            }
            else if constexpr (std::is_same_v<T, bool>)
            {
                // The reader takes this payload as an unsigned char, so it goes out as one,
                // holding 0 or 1.
                putRaw (static_cast<unsigned char> (payload ? 1 : 0));
            }
            else if constexpr (std::is_arithmetic_v<T>)
            {
                putRaw (payload);
            }
            else if constexpr (std::is_same_v<T, std::string>)
            {
                putCount (payload.size());
                putBytes (payload.data(), payload.size());
            }
            else if constexpr (std::is_same_v<T, SerializedData>)
            {
                writeDocument (payload);
            }
            else if constexpr (std::is_same_v<T, std::vector<SerializedData>>)
            {
                putCount (payload.size());

                for (const auto& document : payload)
                    writeDocument (document);
            }
            else if constexpr (std::is_same_v<T, juce::Uuid>)
            {
                // The size walk counted UuidText::length for the digits, so the text must be
                // exactly that long or the bytes after it would shift.
                putCount (UuidText::length);
                const auto text = UuidText::toText (payload);
                putBytes (text.data(), text.size());
            }
            else if constexpr (std::is_same_v<T, SerializedData::Bytes16>)
            {
                putBytes (payload.data(), payload.size());
            }
            else
            {
                putCount (payload.size());
                putBytes (payload.data(), payload.size() * sizeof (typename T::value_type));
            }
        },
        value);
}

} // namespace Quorel::Core::Sequencer
