/*
 * Checks the byte format of sync messages in both directions, without a connection. Messages are
 * built with the encode functions and compared with hand-written bytes, then passed through decode
 * and compared field by field. Hand-made payloads cover what decode must refuse and what it may
 * still accept with a part left out. A full state is a four-byte type, three texts that each end
 * in a zero byte, and an optional 32-byte scale.
 */
#include "playback/sync/SyncMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorel::Sync
{
namespace
{
using Bytes = std::vector<unsigned char>;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Only the first of the four type bytes is set, so the type is little-endian and has to fit in 0
// to 255. The rest is copied from byte 4 on, zero bytes included.
Bytes typeThen (int type, const std::string& rest)
{
    Bytes bytes (4 + rest.size(), 0);
    bytes[0] = (unsigned char) type;
    std::copy (rest.begin(), rest.end(), bytes.begin() + 4);
    return bytes;
}

const Core::MusicTheory::ScaleId someScale {juce::Uuid ("11111111-2222-3333-4444-555555555555"),
                                            juce::Uuid ("66666666-7777-8888-9999-aaaaaaaaaaaa")};

TEST (SyncMessage, WritesTheWireLayout)
{
    EXPECT_EQ (bytesOf (SyncMessage::encodeRequest()), (Bytes {1, 0, 0, 0}));
    EXPECT_EQ (bytesOf (SyncMessage::encodeTrackTooLarge()), (Bytes {2, 0, 0, 0}));
    EXPECT_EQ (bytesOf (SyncMessage::encodeEmptyFullState()), (Bytes {0, 0, 0, 0}));
    // The length 6 is needed because a string built from the literal alone would stop at its first
    // zero. The empty third text is just its zero: 2 + 3 + 1 = 6 bytes.
    EXPECT_EQ (bytesOf (SyncMessage::encodeFullState ("a", "bc", "", std::nullopt)),
               typeThen (0, std::string ("a\0bc\0\0", 6)));

    const auto withScale = bytesOf (SyncMessage::encodeFullState ("{}", "{}", "{}", someScale));
    // Each "{}" takes three bytes with its zero, so the texts fill bytes 4 to 12. The two 16-byte
    // ids then start at 13 and 29, and the total is 45. A wrong size must stop the test here, as
    // the next lines read up to those offsets.
    ASSERT_EQ (withScale.size(), 4u + 9u + 32u);
    EXPECT_TRUE (std::equal (withScale.begin() + 13, withScale.begin() + 29, someScale.rootNoteUuid.getRawData()));
    EXPECT_TRUE (std::equal (withScale.begin() + 29, withScale.end(), someScale.scaleTypeUuid.getRawData()));
}

TEST (SyncMessage, ReadsBackWhatItWrites)
{
    for (const auto& scale : {std::optional<Core::MusicTheory::ScaleId> {}, std::optional {someScale}})
    {
        const auto block = SyncMessage::encodeFullState (R"({"transforms":[]})", R"({"clips":[]})", "{}", scale);
        const auto message = SyncMessage::decode (block.getData(), block.getSize());

        ASSERT_TRUE (message.has_value());
        EXPECT_EQ (message->type, SyncMessage::Type::fullState);
        EXPECT_EQ (message->transforms, R"({"transforms":[]})");
        EXPECT_EQ (message->clips, R"({"clips":[]})");
        EXPECT_EQ (message->track, "{}");
        EXPECT_EQ (message->scale, scale);
    }

    for (const auto type : {SyncMessage::Type::stateRequest, SyncMessage::Type::trackTooLarge})
    {
        const auto block =
            type == SyncMessage::Type::stateRequest ? SyncMessage::encodeRequest() : SyncMessage::encodeTrackTooLarge();
        const auto decoded = SyncMessage::decode (block.getData(), block.getSize());
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->type, type);
    }
}

TEST (SyncMessage, RefusesMalformedPayloads)
{
    struct Row
    {
        const char* name;
        Bytes payload;
    };

    // Four 0xff bytes are -1 as a signed 32-bit number. In the last row the third text has its
    // characters but no closing zero, so two ends are found where three are needed.
    const std::vector<Row> rows {
        {"empty", {}},
        {"shorter than the type", {0, 0, 0}},
        {"unknown type", {3, 0, 0, 0}},
        {"negative type", {0xff, 0xff, 0xff, 0xff}},
        {"request with trailing bytes", {1, 0, 0, 0, 0}},
        {"too-large notice with trailing bytes", {2, 0, 0, 0, 0}},
        {"full state with the type alone", {0, 0, 0, 0}},
        {"one text", typeThen (0, std::string ("{}\0", 3))},
        {"two texts", typeThen (0, std::string ("{}\0{}\0", 6))},
        {"third text without its zero", typeThen (0, std::string ("{}\0{}\0{}", 8))},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The empty row may pass a null pointer with size 0, so decode has to check the size
        // before it reads.
        EXPECT_FALSE (SyncMessage::decode (row.payload.data(), row.payload.size()).has_value());
    }
}

TEST (SyncMessage, FewerThan32BytesAfterTheTextsNameNoScale)
{
    // 16 bytes are one whole id without its partner, and 31 are one byte short of a pair. The
    // texts are complete in each case, so the message still decodes, just without a scale.
    for (const size_t extra : {1u, 16u, 31u})
    {
        SCOPED_TRACE (extra);
        auto payload = typeThen (0, std::string ("a\0b\0c\0", 6));
        payload.resize (payload.size() + extra, 7);

        const auto message = SyncMessage::decode (payload.data(), payload.size());
        ASSERT_TRUE (message.has_value());
        EXPECT_FALSE (message->scale.has_value());
    }
}

} // namespace
} // namespace Quorel::Sync
