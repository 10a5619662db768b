/*
 * Turns live-sync messages into byte payloads and back. The encoders write a little-endian type,
 * then for a full state with content three zero-terminated texts and an optional pair of raw
 * uuids. Decoding walks the same layout with one position that each text moves forward, and gives
 * up at the first text that does not end.
 */
#include "playback/sync/SyncMessage.h"

#include <cstring>

namespace Quorel::Sync
{
namespace
{
constexpr size_t typeSize = 4;
constexpr size_t uuidSize = 16;

void appendType (juce::MemoryBlock& block, SyncMessage::Type type)
{
    const auto value = juce::ByteOrder::swapIfBigEndian (static_cast<std::uint32_t> (type));
    block.append (&value, sizeof (value));
}

void appendText (juce::MemoryBlock& block, const std::string& text)
{
    // A zero byte inside would end the text early on the reading side; JSON never holds one.
    const auto length = std::min (text.size(), std::strlen (text.c_str()));
    block.append (text.data(), length);
    const char terminator = 0;
    block.append (&terminator, 1);
}

/** Reads the text up to the next zero byte, moving past it; nothing when no zero byte follows. */
std::optional<std::string> readText (const char* data, size_t size, size_t& position)
{
    // The position must not exceed the size, since the subtraction is unsigned. At the very end
    // nothing is left to search and the read fails; a lone zero byte gives an empty text.
    const auto* start = data + position;
    const auto* end = static_cast<const char*> (std::memchr (start, 0, size - position));

    if (end == nullptr)
        return std::nullopt;

    std::string text (start, static_cast<size_t> (end - start));
    position += text.size() + 1;
    return text;
}
} // namespace

juce::MemoryBlock SyncMessage::encodeRequest()
{
    juce::MemoryBlock block;
    appendType (block, Type::stateRequest);
    return block;
}

juce::MemoryBlock SyncMessage::encodeTrackTooLarge()
{
    juce::MemoryBlock block;
    appendType (block, Type::trackTooLarge);
    return block;
}

juce::MemoryBlock SyncMessage::encodeEmptyFullState()
{
    juce::MemoryBlock block;
    appendType (block, Type::fullState);
    return block;
}

// Three texts of two characters give 4 + 3 * 3 = 13 bytes, or 45 with a scale; the length alone
// tells the reader whether a scale follows.
juce::MemoryBlock SyncMessage::encodeFullState (const std::string& transforms, const std::string& clips,
                                                const std::string& track,
                                                const std::optional<Core::MusicTheory::ScaleId>& scale)
{
    juce::MemoryBlock block;
    block.ensureSize (typeSize + transforms.size() + clips.size() + track.size() + 3 + 2 * uuidSize);
    block.setSize (0);
    appendType (block, Type::fullState);
    appendText (block, transforms);
    appendText (block, clips);
    appendText (block, track);

    if (scale.has_value())
    {
        block.append (scale->rootNoteUuid.getRawData(), uuidSize);
        block.append (scale->scaleTypeUuid.getRawData(), uuidSize);
    }

    return block;
}

std::optional<SyncMessage> SyncMessage::decode (const void* data, size_t size)
{
    if (data == nullptr || size < typeSize)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    const auto rawType = static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (bytes));

    SyncMessage message;

    for (const auto typeAlone : {Type::stateRequest, Type::trackTooLarge})
    {
        if (rawType != static_cast<std::int32_t> (typeAlone))
            continue;

        // Trailing bytes make these two types invalid, whereas a full state ignores any after its
        // scale.
        if (size != typeSize)
            return std::nullopt;

        message.type = typeAlone;
        return message;
    }

    if (rawType != static_cast<std::int32_t> (Type::fullState))
        return std::nullopt;

    message.type = Type::fullState;
    size_t position = typeSize;

    // A type-only full state already fails at the first text, so it decodes to nothing.
    for (auto* text : {&message.transforms, &message.clips, &message.track})
    {
        auto read = readText (bytes, size, position);

        if (!read.has_value())
            return std::nullopt;

        *text = std::move (*read);
    }

    // Each text found its zero byte within the payload, so the position is at most the size and
    // the difference cannot wrap. For a 45-byte payload with two-character texts, it moves from 4
    // to 7, 10 and 13, and the 32 bytes left are the scale.
    if (size - position >= 2 * uuidSize)
    {
        const auto* raw = reinterpret_cast<const juce::uint8*> (bytes + position);
        message.scale = Core::MusicTheory::ScaleId {juce::Uuid (raw), juce::Uuid (raw + uuidSize)};
    }

    return message;
}

} // namespace Quorel::Sync
