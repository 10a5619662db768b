/*
 * Pins down how SerializedData is stored and read back, in binary, Base64 and JSON, and how it
 * behaves as a container. The binary form is a digest of 64 hexadecimal characters followed by the
 * archive bytes. The helpers fromHex, bytesOf and frame build archives by hand behind a correct
 * digest, so a test can reach the reader beyond the digest check, while archiveOf strips the
 * digest to look at the bytes. Other tests compare exact float bits, share documents between
 * threads, and measure allocations and memory for the whole process, for which they use glibc and
 * Linux calls.
 */
#include "sequencer/document/SerializedData.h"
#include "sequencer/document/Sha256.h"

#include "tests/processor/parameters/AllocationCounter.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace Quorel::Core::Sequencer
{
namespace
{

using Value = SerializedData::Value;

// Reads two digits per byte, so "c8" becomes the byte 200. A last odd digit is dropped, and
// std::stoi throws on a pair that does not start with a hexadecimal digit.
std::string fromHex (std::string_view hex)
{
    std::string bytes;

    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back (static_cast<char> (std::stoi (std::string (hex.substr (i, 2)), nullptr, 16)));

    return bytes;
}

std::string toHex (std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;

    for (auto c : bytes)
    {
        // High half first: the byte 0xc8 gives "c" and then "8". The mask keeps the index within
        // the sixteen digits.
        hex.push_back (digits[(static_cast<unsigned char> (c) >> 4) & 15]);
        hex.push_back (digits[static_cast<unsigned char> (c) & 15]);
    }

    return hex;
}

/** The bytes of a count or an alternative index, as the archive holds them. */
template <typename T>
std::string bytesOf (T value)
{
    // Copies the value in the machine's own byte order, so the result matches the pinned layout on
    // a little-endian machine: the 32-bit value 4 gives 04 00 00 00.
    std::string bytes (sizeof (T), '\0');
    std::memcpy (bytes.data(), &value, sizeof (T));
    return bytes;
}

/** A binary form around hand-made archive bytes, with a correct digest. */
std::string frame (const std::string& archive)
{
    // JUCE writes the digest in lower case, which is the only spelling the reader accepts. The
    // digest covers the archive alone, so a refusal of framed bytes comes from the archive's
    // content.
    return juce::SHA256 (archive.data(), archive.size()).toHexString().toStdString() + archive;
}

std::string archiveOf (const SerializedData& document)
{
    // A refused document has an empty binary form, and substr would then throw std::out_of_range,
    // so this is only for documents that can be written.
    return document.toBinary().substr (SerializedData::digestLength);
}

SerializedData::Bytes16 sequentialBytes()
{
    // Sixteen different values, 00 to 0f, so that a swapped or shifted byte shows.
    SerializedData::Bytes16 bytes {};

    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char> (i);

    return bytes;
}

/** A document holding every alternative, with the cases that are easy to get wrong. */
SerializedData everyAlternative()
{
    SerializedData nested;
    nested.set ("inner", 42u);

    // Puts a document inside a document inside a list, so nesting is covered through both routes
    // at once.
    SerializedData listed;
    listed.set ("deep", nested);
    listed.set ("nothing", std::monostate {});

    SerializedData document;
    document.set ("empty", std::monostate {});
    document.set ("flag", true);
    document.set ("byte", static_cast<unsigned char> (255));
    // Above the largest int, so a detour through a signed value would change it.
    document.set ("uid", 4000000000u);
    document.set ("int", -123456);
    // 0.1f has no exact binary value; the JSON text must carry enough digits to give the same
    // float again.
    document.set ("float", 0.1f);
    document.set ("tinyFloat", std::numeric_limits<float>::denorm_min());
    // Equal to 0.0f under ==, so only the bit comparison in expectSameDocument notices a lost
    // sign.
    document.set ("negativeZero", -0.0f);
    document.set ("infinity", std::numeric_limits<float>::infinity());
    document.set ("double", 1.0 / 3.0);
    document.set ("bigDouble", std::numeric_limits<double>::max());
    // A two-byte UTF-8 character, quotes and a line break, which the JSON form has to escape or
    // pass through unchanged.
    document.set ("text", std::string ("h\xc3\xa9llo \"quoted\"\n"));
    document.set ("emptyText", std::string());
    document.set ("nested", nested);
    // The second element is an empty document, which must keep its place in the list.
    document.set ("documents", std::vector<SerializedData> {listed, SerializedData {}});
    document.set ("ints", std::vector<int> {-1, 0, std::numeric_limits<int>::max()});
    // An empty list must come back as a list of ints and not as another empty kind; the index
    // check in expectSameDocument sees to that.
    document.set ("noInts", std::vector<int> {});
    document.set ("bytes", std::vector<unsigned char> {0, 127, 255});
    document.set ("uids", std::vector<unsigned int> {1, 0xffffffffu});
    document.set ("uuid", juce::Uuid ("00112233445566778899aabbccddeeff"));
    document.set ("nullUuid", juce::Uuid::null());
    document.set ("id", sequentialBytes());
    return document;
}

// Compares the stored bytes, so a NaN equals itself and -0.0 differs from 0.0, the opposite of
// what == says in both cases.
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, so
// the calling test goes on. The bit comparison covers top-level entries; floats in nested
// documents are compared by value.
void expectSameDocument (const SerializedData& expected, const SerializedData& actual)
{
    EXPECT_EQ (expected, actual);
    EXPECT_EQ (expected.size(), actual.size());

    // Equality is by value; floats must also keep their exact bits (-0.0, denormals).
    for (const auto& [key, value] : expected)
    {
        SCOPED_TRACE (key);
        ASSERT_TRUE (actual.contains (key));
        // Checked before the std::get calls below, which would throw if the alternatives differed.
        ASSERT_EQ (actual.at (key).index(), value.index());

        if (const auto* f = std::get_if<float> (&value))
        {
            EXPECT_TRUE (sameBits (*f, std::get<float> (actual.at (key))));
        }

        if (const auto* d = std::get_if<double> (&value))
        {
            EXPECT_TRUE (sameBits (*d, std::get<double> (actual.at (key))));
        }
    }
}

TEST (SerializedDataTest, EveryAlternativeRoundTripsThroughAllThreeForms)
{
    const auto original = everyAlternative();
    // One for each set call in everyAlternative. A key used twice there would overwrite the first
    // entry and give a smaller number.
    ASSERT_EQ (original.size(), 22u);

    {
        SCOPED_TRACE ("binary");
        expectSameDocument (original, SerializedData::fromBinary (original.toBinary()));
    }
    {
        SCOPED_TRACE ("base64");
        expectSameDocument (original, SerializedData::fromString (SerializedData::toBase64 (original.toBinary())));
    }
    {
        SCOPED_TRACE ("json");
        const auto json = SerializedData::fromJSON (original.toJSON());
        ASSERT_TRUE (json.has_value());
        expectSameDocument (original, *json);
        // fromString takes JSON text as well as Base64, so the same text must give the same
        // document through either function.
        expectSameDocument (original, SerializedData::fromString (juce::String (original.toJSON())));
    }
}

TEST (SerializedDataTest, NanSurvivesBinaryBitForBit)
{
    // A NaN is unequal to itself, so comparing whole documents would fail here even after a
    // perfect read; the bits are compared instead.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    SerializedData document;
    document.set ("nan", nan);

    const auto read = SerializedData::fromBinary (document.toBinary());
    ASSERT_NE (read.getOptional<float> ("nan"), nullptr);
    EXPECT_TRUE (sameBits (nan, *read.getOptional<float> ("nan")));

    const auto json = SerializedData::fromJSON (document.toJSON());
    ASSERT_TRUE (json.has_value());
    // For JSON only the fact of being a NaN is checked, not its exact bits.
    EXPECT_TRUE (std::isnan (json->get<float> ("nan")));
}

TEST (SerializedDataTest, EmptyDocumentIsEightZeroBytesBehindTheirDigest)
{
    const auto binary = SerializedData().toBinary();
    // 64 characters of digest plus the eight-byte entry count, which is 0.
    EXPECT_EQ (binary.size(), 72u);
    EXPECT_EQ (binary, "af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc" + std::string (8, '\0'));
}

TEST (SerializedDataTest, BinaryLayoutIsPinned)
{
    // Saved sessions depend on these bytes: entry count, key length, key, alternative index, payload.
    const std::string header = "0100000000000000"
                               "0100000000000000"
                               "76";

    // One entry value and the bytes expected after the key, starting with the alternative index.
    struct Case
    {
        const char* name;
        Value value;
        const char* payloadHex;
    };

    SerializedData nested;
    nested.set ("x", 1);

    // Integers are little-endian, and the index takes four bytes. For 0x01020304u that gives 03 00
    // 00 00 for the alternative and 04 03 02 01 for the value; -2 is stored as fe ff ff ff. Texts
    // and lists have an eight-byte count in front. A uuid is stored as text of 32 (0x20)
    // lower-case digits, so the upper-case input comes out in lower case, while the sixteen raw
    // bytes have no count.
    const Case cases[] = {
        {"monostate", std::monostate {}, "00000000"},
        {"bool", true,
         "01000000"
         "01"},
        {"byte", static_cast<unsigned char> (200),
         "02000000"
         "c8"},
        {"unsigned", 0x01020304u,
         "03000000"
         "04030201"},
        {"int", -2,
         "04000000"
         "feffffff"},
        {"float", 1.5f,
         "05000000"
         "0000c03f"},
        {"double", -0.25,
         "06000000"
         "000000000000d0bf"},
        {"string", std::string ("ab"),
         "07000000"
         "0200000000000000"
         "6162"},
        {"document", nested,
         "08000000"
         "0100000000000000"
         "0100000000000000"
         "78"
         "04000000"
         "01000000"},
        {"documents", std::vector<SerializedData> {SerializedData {}},
         "09000000"
         "0100000000000000"
         "0000000000000000"},
        {"ints", std::vector<int> {1, -1},
         "0a000000"
         "0200000000000000"
         "01000000"
         "ffffffff"},
        {"bytes", std::vector<unsigned char> {1, 2, 3},
         "0b000000"
         "0300000000000000"
         "010203"},
        {"uids", std::vector<unsigned int> {5},
         "0c000000"
         "0100000000000000"
         "05000000"},
        {"uuid", juce::Uuid ("00112233445566778899AABBCCDDEEFF"),
         "0d000000"
         "2000000000000000"
         "3030313132323333343435353636373738383939616162626363646465656666"},
        {"bytes16", sequentialBytes(),
         "0e000000"
         "000102030405060708090a0b0c0d0e0f"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SerializedData document;
        document.set ("v", c.value);
        EXPECT_EQ (toHex (archiveOf (document)), header + c.payloadHex);
    }

    // The loop above leaves the digest out, so one digest is pinned here as text.
    SerializedData one;
    one.set ("v", 0x01020304u);
    EXPECT_EQ (one.toBinary().substr (0, 64), "720ef020626a65d9b80c068dcf00c29836a4034c3d8af677a7d66f77718da542");
}

TEST (SerializedDataTest, JsonHasTheEntryStructure)
{
    SerializedData document;
    document.set ("v", 7u);
    document.set ("id", juce::Uuid ("00112233445566778899aabbccddeeff"));

    // Parsed with JUCE and not with fromJSON, so a mistake shared by the writer and the reader
    // would still show.
    const auto parsed = juce::JSON::parse (juce::String (document.toJSON()));
    const auto* entries = parsed["value0"].getArray();
    // getArray gives null when the member is not a list, and the loop below dereferences it.
    ASSERT_NE (entries, nullptr);
    ASSERT_EQ (entries->size(), 2);

    for (const auto& entry : *entries)
    {
        const auto key = entry["key"].toString();
        const auto value = entry["value"];

        // The entries are told apart by key, so this test does not depend on their order.
        if (key == "v")
        {
            EXPECT_EQ (static_cast<int> (value["index"]), 3);
            EXPECT_EQ (static_cast<int> (value["data"]), 7);
        }
        else
        {
            EXPECT_EQ (key, "id");
            EXPECT_EQ (static_cast<int> (value["index"]), 13);
            // The uuid is wrapped in an object of its own, so its text lies one level deeper than
            // a plain value.
            EXPECT_EQ (value["data"]["value0"].toString(), "00112233445566778899aabbccddeeff");
        }
    }
}

TEST (SerializedDataTest, DamagedOrShortBinaryFormsGiveAnEmptyDocument)
{
    SerializedData document;
    document.set ("v", 1);
    const auto good = document.toBinary();

    auto damagedDigest = good;
    // Picks a different digit whatever was there, and the result still looks like a digest.
    damagedDigest[10] = damagedDigest[10] == '0' ? '1' : '0';

    auto upperCaseDigest = good;
    for (size_t i = 0; i < SerializedData::digestLength; ++i)
        upperCaseDigest[i] = static_cast<char> (std::toupper (upperCaseDigest[i]));
    // Makes sure the digest holds at least one letter; with digits alone the upper-case form would
    // be the same text and test nothing.
    ASSERT_NE (upperCaseDigest, good);

    auto damagedArchive = good;
    // Flips one bit in the last byte of the stored int and leaves the length as it was, so only
    // the digest can reveal the change.
    damagedArchive.back() ^= 1;

    // 63 bytes is one short of a whole digest, so there is nothing complete to check.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", std::string()},
        {"63 bytes", good.substr (0, 63)},
        {"digest character changed", damagedDigest},
        {"upper-case digest", upperCaseDigest},
        {"archive byte changed", damagedArchive},
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (SerializedData::fromBinary (bytes).empty());
        // The same bytes through the Base64 route must be refused too.
        EXPECT_TRUE (SerializedData::fromString (SerializedData::toBase64 (bytes)).empty());
    }

    // Shows that the undamaged bytes do read, so the refusals above are due to the damage.
    EXPECT_EQ (SerializedData::fromBinary (good), document);
}

TEST (SerializedDataTest, LargeBinaryFormsAreCheckedLikeSmallOnes)
{
    // A mismatch gives the empty document wherever the damage is, in the digest, at the start,
    // the middle or the end of a multi-megabyte archive.
    std::vector<SerializedData> notes;

    // A note takes 56 bytes: 8 for its entry count, 19 for "uid" and 29 for "timeStart". 30,000 of
    // them make about 1.6 MiB, enough for the size check below even without the long text.
    for (int i = 0; i < 30000; ++i)
    {
        SerializedData note;
        note.set ("uid", static_cast<unsigned int> (i + 1));
        note.set ("timeStart", 240.0 * i);
        notes.push_back (std::move (note));
    }

    SerializedData document;
    document.set ("notes", std::move (notes));
    document.set ("text", std::string (300000, 'x'));
    const auto good = document.toBinary();
    ASSERT_GT (good.size(), size_t {1} << 20);

    // Compares the written digest with Sha256 called directly on the archive bytes.
    EXPECT_EQ (
        good.substr (0, SerializedData::digestLength),
        Sha256::hexDigest (good.data() + SerializedData::digestLength, good.size() - SerializedData::digestLength));

    EXPECT_EQ (SerializedData::fromBinary (good), document);

    // One position in the digest, then one near the start, one in the middle and one at the end of
    // the archive.
    for (const size_t at : {size_t {3}, SerializedData::digestLength + 20, good.size() / 2, good.size() - 1})
    {
        SCOPED_TRACE (at);
        auto damaged = good;
        damaged[at] = damaged[at] == '0' ? '1' : '0';
        EXPECT_TRUE (SerializedData::fromBinary (damaged).empty());
    }
}

/** The most memory the process has held at once so far. */
size_t peakResidentBytes()
{
    // Linux reports ru_maxrss in KiB, hence the factor 1024. The peak never falls, so a caller can
    // only see growth since an earlier reading.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<size_t> (usage.ru_maxrss) * 1024;
}

TEST (SerializedDataTest, HostileArchivesBehindAValidDigestNeverThrowNorOverAllocate)
{
    // One entry whose key is one byte long, "v". A case adds an alternative index and whatever
    // claim it tests.
    const std::string entryHeader = "0100000000000000"
                                    "0100000000000000"
                                    "76";
    // The largest signed 64-bit number, low byte first.
    const std::string huge = "ffffffffffffff7f";
    // 0x7fffffff as an eight-byte count: small enough to pass for a 32-bit size, yet far beyond
    // the bytes that follow.
    const std::string nearTwoTo31 = "ffffff7f00000000";
    constexpr long maxAllocationsOfARefusedCount = 8;
    // Taken before the inputs are built, so they count towards the allowance too; the deepest one
    // is about 2 MB.
    const auto peakBefore = peakResidentBytes();

    // Each level is 21 bytes: the 17-byte header and the index 8 of a nested document. A reader
    // that went down without a limit would use a stack frame per level.
    std::string deepDocument;
    for (int i = 0; i < 100000; ++i)
        deepDocument += fromHex (entryHeader + "08000000");

    // The names have an effect: a case with "2^31" in its name must also stay within the
    // allocation limit below. Renaming one would silently drop that check.
    const std::pair<const char*, std::string> cases[] = {
        {"entry count beyond the data", fromHex (huge)},
        {"entry count near 2^31", fromHex (nearTwoTo31 + entryHeader + "04000000" + "01000000")},
        {"nested entry count near 2^31", fromHex (entryHeader + "08000000" + nearTwoTo31)},
        {"document list near 2^31", fromHex (entryHeader + "09000000" + nearTwoTo31 + "0000000000000000")},
        {"string length near 2^31", fromHex (entryHeader + "07000000" + nearTwoTo31 + "6162")},
        {"byte list near 2^31", fromHex (entryHeader + "0b000000" + nearTwoTo31 + "0102")},
        {"key length beyond the data", fromHex ("0100000000000000" + huge)},
        {"string length beyond the data", fromHex (entryHeader + "07000000" + huge)},
        {"document list beyond the data", fromHex (entryHeader + "09000000" + huge)},
        {"int list beyond the data", fromHex (entryHeader + "0a000000" + huge)},
        {"byte list beyond the data", fromHex (entryHeader + "0b000000" + huge)},
        {"unsigned list beyond the data", fromHex (entryHeader + "0c000000" + huge)},
        {"uuid text beyond the data", fromHex (entryHeader + "0d000000" + huge)},
        {"alternative 15", fromHex (entryHeader + "0f000000")},
        {"negative alternative", fromHex (entryHeader + "ffffffff")},
        {"payload cut short", fromHex (entryHeader + "06000000" + "0000")},
        {"documents nested a hundred thousand deep", deepDocument},
    };

    for (const auto& [name, archive] : cases)
    {
        SCOPED_TRACE (name);
        // Built outside the counted block, so that the allocations for the input are not charged
        // to the reader.
        const auto framed = frame (archive);
        SerializedData read;
        long allocations = 0;

        {
            // Counts only while it is in scope, so the total is copied out before the block ends.
            const Testing::ScopedAllocationCounter counter;
            EXPECT_NO_THROW (read = SerializedData::fromBinary (framed));
            allocations = counter.getCount();
        }

        EXPECT_TRUE (read.empty());

        // Nothing is made for what the input only claims: a count beyond the bytes left stops
        // the reading before anything is made for it.
        if (std::string_view (name).find ("2^31") != std::string_view::npos)
        {
            EXPECT_LE (allocations, maxAllocationsOfARefusedCount);
        }

        // The peak is cumulative, so the 64 MiB allowance holds for the cases run so far together,
        // not for each one.
        EXPECT_LT (peakResidentBytes(), peakBefore + (size_t {64} << 20));
    }
}

/** A document nested this deep, the outermost counted, through nested documents and lists of
    documents in turn.
*/
SerializedData nestedDocument (int depth)
{
    SerializedData document;
    document.set ("leaf", SerializedData::Bytes16 {});

    // Depth 1 is the leaf document alone. For depth 3, level 1 puts the leaf into a list and level
    // 2 puts that parent directly under "child", which makes three documents on the path.
    for (int level = 1; level < depth; ++level)
    {
        SerializedData parent;

        if (level % 2 == 0)
            parent.set ("child", std::move (document));
        else
            parent.set ("children", std::vector<SerializedData> {document, SerializedData()});

        document = std::move (parent);
    }

    return document;
}

TEST (SerializedDataTest, WhatIsWrittenAtTheNestingLimitReadsAndNothingDeeperIsWrittenOrRead)
{
    constexpr auto limit = SerializedData::maxNestingDepth;
    // The limit is inclusive: a document of exactly this depth must still be written and read in
    // both forms.
    const auto atLimit = nestedDocument (limit);

    EXPECT_EQ (SerializedData::fromBinary (atLimit.toBinary()), atLimit);
    const auto json = SerializedData::fromJSON (atLimit.toJSON());
    ASSERT_TRUE (json.has_value());
    EXPECT_EQ (*json, atLimit);

    // One level deeper is refused when written...
    const auto tooDeep = nestedDocument (limit + 1);
    // The writers refuse with an empty result and do not throw, so a caller that saves has to
    // check for it.
    EXPECT_TRUE (tooDeep.toBinary().empty());
    EXPECT_TRUE (tooDeep.toJSON().empty());

    // ...and when read: the document at the limit wrapped in one more.
    const auto wrappedArchive = fromHex ("0100000000000000"
                                         "0100000000000000"
                                         "77"
                                         "08000000")
                                + archiveOf (atLimit);
    // The digest is correct, so the depth is what gets this refused.
    EXPECT_TRUE (SerializedData::fromBinary (frame (wrappedArchive)).empty());

    const auto text = atLimit.toJSON();
    // Cuts from the first "[" to the last "]", which is the top-level entry list with both
    // brackets.
    const auto entries = text.substr (text.find ('['), text.rfind (']') - text.find ('[') + 1);
    // Index 8 is a nested document, and its data is a bare entry list without "value0".
    const auto wrappedText = "{\"value0\": [{\"key\": \"w\", \"value\": {\"index\": 8, \"data\": " + entries + "}}]}";
    // A control: the cut-out list still reads at its old depth, so the failure on the next line
    // comes from the one added level.
    ASSERT_TRUE (SerializedData::fromJSON ("{\"value0\": " + entries + "}").has_value());
    EXPECT_FALSE (SerializedData::fromJSON (wrappedText).has_value());
}

TEST (SerializedDataTest, BinaryFormsSavedBeforeStillRead)
{
    // Saved by an earlier build, which wrote entries in another order than they were added: a
    // uid and four notes.
    const auto saved =
        std::string ("fde6b9a9253ae60a97318f45e726d9514a810c0bac53a9b5d36e0707c66fc32c")
        + fromHex ("0200000000000000030000000000000075696403000000090000000500000000"
                   "0000006e6f74657309000000040000000000000005000000000000000a0000000000000074696d654c656e6774680600"
                   "00000000000000007e400c000000000000006e6f746556656c6f636974790200000064090000000000000074696d6553"
                   "74617274060000000000000000008e4007000000000000006e6f74654b6579020000003c030000000000000075696403"
                   "0000000100000005000000000000000a0000000000000074696d654c656e677468060000000000000000007e400c0000"
                   "00000000006e6f746556656c6f636974790200000064090000000000000074696d655374617274060000000000000000"
                   "009e4007000000000000006e6f74654b6579020000003d03000000000000007569640300000002000000050000000000"
                   "00000a0000000000000074696d654c656e677468060000000000000000007e400c000000000000006e6f746556656c6f"
                   "636974790200000064090000000000000074696d65537461727406000000000000000080a64007000000000000006e6f"
                   "74654b6579020000003e0300000000000000756964030000000300000005000000000000000a0000000000000074696d"
                   "654c656e677468060000000000000000007e400c000000000000006e6f746556656c6f63697479020000006409000000"
                   "0000000074696d65537461727406000000000000000000ae4007000000000000006e6f74654b6579020000003f030000"
                   "00000000007569640300000004000000");

    // Rebuilds the saved content by hand. The entries are set in a different order from the saved
    // one, so the comparison below relies on equality that ignores order.
    std::vector<SerializedData> notes;

    for (unsigned int i = 0; i < 4; ++i)
    {
        SerializedData note;
        note.set ("uid", i + 1);
        note.set ("noteKey", static_cast<unsigned char> (60 + i));
        note.set ("noteVelocity", static_cast<unsigned char> (100));
        note.set ("timeStart", 960.0 * (i + 1));
        note.set ("timeLength", 480.0);
        notes.push_back (std::move (note));
    }

    SerializedData expected;
    expected.set ("uid", 9u);
    expected.set ("notes", std::move (notes));

    const auto read = SerializedData::fromBinary (saved);
    EXPECT_EQ (read, expected);
    // The old bytes written again in today's order must still mean the same.
    EXPECT_EQ (SerializedData::fromBinary (read.toBinary()), expected);
}

TEST (SerializedDataTest, EntriesBeforeABrokenOneAreKept)
{
    SerializedData first;
    first.set ("a", 1);
    auto archive = archiveOf (first);

    // Claim two entries, then break the second after its key.
    archive[0] = 2;
    // The second key is "b", and its alternative index is 0x63, or 99, which does not exist.
    archive += fromHex ("0100000000000000"
                        "62"
                        "63000000");

    const auto read = SerializedData::fromBinary (frame (archive));
    // A broken entry ends the reading but keeps what came before it, unlike a wrong digest, which
    // gives an empty document.
    EXPECT_EQ (read, first);
}

TEST (SerializedDataTest, IdentifierTextIsReadSafely)
{
    const auto id = juce::Uuid ("00112233445566778899aabbccddeeff");

    // Dashes and letter case make no difference. A short text fills the first bytes and leaves
    // zeros behind them, so "0011" gives 00 11 and fourteen zeros, and a text without hexadecimal
    // digits gives the null uuid.
    const std::pair<std::string, juce::Uuid> cases[] = {
        {"00112233445566778899aabbccddeeff", id},
        {"00112233-4455-6677-8899-AABBCCDDEEFF", id},
        {"0011", juce::Uuid (std::array<juce::uint8, 16> {0x00, 0x11}.data())},
        {"", juce::Uuid::null()},
        {"\xff\xfe\xc3 zz ?!", juce::Uuid::null()},
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        // A uuid entry ("v", alternative 13) whose text is given raw.
        const auto archive = fromHex ("0100000000000000"
                                      "0100000000000000"
                                      "76"
                                      "0d000000")
                             + bytesOf<uint64_t> (text.size()) + text;
        const auto read = SerializedData::fromBinary (frame (archive));
        // The entry must exist even when its text is unreadable; the value is then null, but the
        // key is not lost.
        ASSERT_NE (read.getOptional<juce::Uuid> ("v"), nullptr);
        EXPECT_EQ (*read.getOptional<juce::Uuid> ("v"), expected);
    }
}

TEST (SerializedDataTest, FirstOccurrenceOfARepeatedKeyWins)
{
    // An int entry as the archive holds it.
    const auto entry = [] (const std::string& key, int value)
    { return bytesOf<uint64_t> (key.size()) + key + bytesOf<int32_t> (4) + bytesOf<int32_t> (value); };

    // Small documents and large ones find repeated keys in different ways.
    for (const int numOthers : {0, 5, 100})
    {
        SCOPED_TRACE (numOthers);
        // The count includes both "k" entries and "last". With 5 others the archive claims 8
        // entries and the document ends up with 7.
        std::string archive = bytesOf<uint64_t> (static_cast<uint64_t> (numOthers) + 3) + entry ("k", 1);

        for (int i = 0; i < numOthers; ++i)
            archive += entry ("other" + std::to_string (i), i);

        // The entry after the repeated one shows that the reader skips over the duplicate's value
        // and carries on at the right byte.
        archive += entry ("k", 2) + entry ("last", 3);

        const auto read = SerializedData::fromBinary (frame (archive));
        EXPECT_EQ (read.size(), static_cast<size_t> (numOthers) + 2);
        EXPECT_EQ (read.get<int> ("k"), 1);
        EXPECT_EQ (read.get<int> ("last"), 3);
    }

    // The JSON form keeps the first one too.
    std::string json = "{\"value0\": [";

    // A comma goes before each entry except the first, which is recognised by the text still
    // ending in "[".
    for (const auto& [key, value] : std::vector<std::pair<std::string, int>> {{"k", 1}, {"k", 2}, {"last", 3}})
        json += std::string (json.back() == '[' ? "" : ", ") + "{\"key\": \"" + key
                + "\", \"value\": {\"index\": 4, \"data\": " + std::to_string (value) + "}}";

    const auto fromJson = SerializedData::fromJSON (json + "]}");
    ASSERT_TRUE (fromJson.has_value());
    EXPECT_EQ (fromJson->get<int> ("k"), 1);
    EXPECT_EQ (fromJson->size(), 2u);
}

TEST (SerializedDataTest, UnreadableJsonGivesNoDocument)
{
    // Nesting far beyond the limit, which must be refused without running out of stack.
    const std::string deepArrays (100000, '[');

    // Covers text that is not JSON, JSON of the wrong shape, and entries whose parts are absent or
    // do not fit, such as the text alternative 7 with a number as its data.
    const std::pair<const char*, std::string> cases[] = {
        {"malformed", "{\"value0\": ["},
        {"not an object", "[1, 2, 3]"},
        {"a number", "12"},
        {"no entries member", "{}"},
        {"entries not a list", "{\"value0\": 5}"},
        {"entry without key", "{\"value0\": [{\"value\": {\"index\": 4, \"data\": 1}}]}"},
        {"value without data", "{\"value0\": [{\"key\": \"k\", \"value\": {\"index\": 4}}]}"},
        {"wrong payload type", "{\"value0\": [{\"key\": \"k\", \"value\": {\"index\": 7, \"data\": 1}}]}"},
        {"alternative 15", "{\"value0\": [{\"key\": \"k\", \"value\": {\"index\": 15, \"data\": 1}}]}"},
        {"negative alternative", "{\"value0\": [{\"key\": \"k\", \"value\": {\"index\": -1, \"data\": 1}}]}"},
        {"deep brackets", "{\"value0\": " + deepArrays},
        {"trailing garbage", "{\"value0\": []} x"},
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        std::optional<SerializedData> read;
        EXPECT_NO_THROW (read = SerializedData::fromJSON (text));
        EXPECT_FALSE (read.has_value());
        // fromJSON can say that nothing was read; fromString has only the empty document for it.
        EXPECT_TRUE (SerializedData::fromString (juce::String (text)).empty());
    }

    // Empty text is a special case: it counts as a valid empty document, not as a failure.
    const auto empty = SerializedData::fromJSON ("");
    ASSERT_TRUE (empty.has_value());
    EXPECT_TRUE (empty->empty());

    // The top-level member is taken whatever its name; members inside are found by name.
    const auto renamed =
        SerializedData::fromJSON ("{\"doc\": [{\"value\": {\"data\": 9, \"index\": 4}, \"key\": \"k\"}]}");
    ASSERT_TRUE (renamed.has_value());
    EXPECT_EQ (renamed->get<int> ("k"), 9);
}

TEST (SerializedDataTest, NumbersThatTripTheJsonParserReadExactly)
{
    // The parser inside cereal reads out of bounds on some of these; they are rewritten first.
    const std::string zeros (40, '0');
    // 900 digits form a number far above the range of a double, which only the exponent brings
    // back: 888...8.5e-900 is 0.888..., or 8/9.
    const std::string longDigits (900, '8');

    struct Case
    {
        std::string number;
        double expected;
    };

    // The digits and the exponent must be weighed together. Forty zeros after the point and then
    // 1e40 is 1e-41 times 1e40, so 0.1. Too large a value becomes infinity, and too small a one,
    // such as the 1 after 360 zeros, becomes 0. A zero keeps its minus sign.
    const Case cases[] = {
        {"0e87", 0.0},
        {"-0e-400", -0.0},
        {"0." + zeros, 0.0},
        {"0." + zeros + "1e40", 0.1},
        {longDigits + ".5e-900", 8.0 / 9.0},
        {"1" + zeros + zeros + "e-80", 1.0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"0." + zeros + zeros + zeros + zeros + zeros + zeros + zeros + zeros + zeros + "1", 0.0},
        {"1e-999", 0.0},
        {"0.1", 0.1},
        {"Infinity", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        const auto text = "{\"value0\": [{\"key\": \"d\", \"value\": {\"index\": 6, \"data\": " + c.number + "}}]}";
        std::optional<SerializedData> read;
        ASSERT_NO_THROW (read = SerializedData::fromJSON (text));
        ASSERT_TRUE (read.has_value());
        ASSERT_NE (read->getOptional<double> ("d"), nullptr);
        // Bits are compared because == would accept 0.0 for -0.0.
        EXPECT_TRUE (sameBits (*read->getOptional<double> ("d"), c.expected));
    }

    // Malformed numbers are refused rather than guessed at.
    for (const auto* bad :
         {"01", "1.", ".5", "-", "1e", "--1", "-6E2900.5", "NaN.5", "Inf", "Infinity.0001", "-Infinity1"})
    {
        // Some of these begin like a valid number or like "Infinity", so the reader has to judge
        // the whole token and not just its start.
        SCOPED_TRACE (bad);
        const auto text =
            std::string ("{\"value0\": [{\"key\": \"d\", \"value\": {\"index\": 6, \"data\": ") + bad + "}}]}";
        EXPECT_FALSE (SerializedData::fromJSON (text).has_value());
    }
}

TEST (SerializedDataTest, FromStringTriesJsonThenBase64)
{
    SerializedData document;
    document.set ("name", std::string ("Main Track"));

    // The same document must come out whichever of the two texts is given.
    EXPECT_EQ (SerializedData::fromString (SerializedData::toBase64 (document.toBinary())), document);
    EXPECT_EQ (SerializedData::fromString (juce::String (document.toJSON())), document);
    EXPECT_TRUE (SerializedData::fromString ({}).empty());
    EXPECT_TRUE (SerializedData::fromString ("not base64 at all!").empty());

    // Valid Base64 of an empty document still counts as nothing read.
    EXPECT_TRUE (SerializedData::fromString (SerializedData::toBase64 (SerializedData().toBinary())).empty());
}

TEST (SerializedDataTest, Base64TextIsTheFrameworksText)
{
    // Stored sessions hold this text: it must stay the framework encoder's, byte for byte.
    using namespace std::string_view_literals;
    // The sv literals keep the length of the bytes; as a plain C string the last case would end at
    // its zero byte, after two of its four bytes.
    const struct
    {
        std::string_view bytes;
        const char* text;
    } cases[] = {{""sv, ""}, {"M"sv, "TQ=="}, {"Ma"sv, "TWE="}, {"Man"sv, "TWFu"}, {"\xff\xfe\x00\x01"sv, "//4AAQ=="}};

    for (const auto& c : cases)
        EXPECT_EQ (SerializedData::toBase64 (c.bytes), juce::String (c.text));

    // Every byte value, at lengths of each remainder modulo 3 and past any block size.
    for (const size_t length : {255u, 256u, 257u, 100000u})
    {
        SCOPED_TRACE (length);
        // 7 is odd, so 256 indexes in a row give all 256 byte values. Adding i / 256 moves the
        // pattern on by one per block: index 0 gives 0 and index 256 gives 1.
        std::string bytes (length, '\0');
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char> ((i * 7 + i / 256) & 255);

        EXPECT_EQ (SerializedData::toBase64 (bytes), juce::Base64::toBase64 (bytes.data(), bytes.size()));
    }
}

TEST (SerializedDataTest, Base64OfEveryPaddingReadsBackAndDamagedTextReadsNothing)
{
    // Names of three lengths give binary forms of every length modulo 3: no, one and two "=".
    for (const auto* name : {"Bass", "Basso", "Bassoo"})
    {
        // "Bass" gives 100 bytes: 64 of digest, 8 of entry count, 12 for the key, 4 for the index
        // and 12 for the text. 100 leaves a remainder of 1 and so two "="; the longer names give
        // 101 and 102 bytes, with one and none.
        SCOPED_TRACE (name);
        SerializedData document;
        document.set ("name", std::string (name));
        const auto text = SerializedData::toBase64 (document.toBinary());

        EXPECT_EQ (SerializedData::fromString (text), document);
        EXPECT_TRUE (SerializedData::fromString (text.dropLastCharacters (1)).empty());
        // "!" is not a Base64 character, and the text keeps its length, so this differs from the
        // shortened text above.
        EXPECT_TRUE (SerializedData::fromString (text.replaceSection (8, 1, "!")).empty());
    }
}

TEST (SerializedDataTest, AccessByKey)
{
    SerializedData document;
    document.set ("Key", 1u);
    document.set ("key", static_cast<unsigned char> (2));
    document.set ("time", 960.0f);

    // Keys compare byte by byte.
    EXPECT_EQ (document.size(), 3u);
    EXPECT_EQ (document.get<unsigned int> ("Key"), 1u);
    EXPECT_EQ (document.get<unsigned char> ("key"), 2);

    // A missing key or another alternative gives the reader's default.
    EXPECT_EQ (document.get<unsigned int> ("key", 7u), 7u);
    // The value is stored as a float, and a read as double does not convert it but gives the
    // default 0.0.
    EXPECT_EQ (document.get<double> ("time"), 0.0);
    EXPECT_EQ (document.get<unsigned int> ("missing", 3u), 3u);
    EXPECT_EQ (document.getOptional<unsigned int> ("key"), nullptr);
    ASSERT_NE (document.getOptional<unsigned int> ("Key"), nullptr);
    // at has no default to fall back on, so it throws where get and getOptional do not.
    EXPECT_THROW (document.at ("missing"), std::out_of_range);

    document.set ("Key", 5u);
    EXPECT_EQ (document.get<unsigned int> ("Key"), 5u);
}

TEST (SerializedDataTest, MergeKeepsPresentKeys)
{
    SerializedData target;
    target.set ("a", 2);
    SerializedData source;
    source.set ("a", 1);
    source.set ("b", 3);

    // Merging only adds: "a" keeps the target's 2, and "b" comes over from the source.
    target.merge (source);
    EXPECT_EQ (target.get<int> ("a"), 2);
    EXPECT_EQ (target.get<int> ("b"), 3);
}

TEST (SerializedDataTest, CopiesAreDeepAndMovesEmptyTheSource)
{
    SerializedData inner;
    inner.set ("x", 1);
    SerializedData outer;
    outer.set ("inner", inner);

    auto copy = outer;
    // If the copy shared its nested document with the source, the next line would see 2 there.
    std::get<SerializedData> (copy.at ("inner")).set ("x", 2);
    EXPECT_EQ (std::get<SerializedData> (outer.at ("inner")).get<int> ("x"), 1);

    auto moved = std::move (copy);
    EXPECT_TRUE (copy.empty()); // NOLINT: a moved-from document is defined to be empty
    EXPECT_EQ (moved.size(), 1u);
}

/** A list of many small documents, as a session's notes are, each with a text on the heap. */
SerializedData manyNotes (int count, unsigned int firstUid = 0)
{
    std::vector<SerializedData> notes;

    for (int i = 0; i < count; ++i)
    {
        SerializedData note;
        note.set ("uid", firstUid + static_cast<unsigned int> (i));
        // 40 characters are too long for the small-string buffers of the usual standard libraries,
        // so each name has heap memory of its own. The letter follows the index: note 17 is all
        // "r", and note 27 is all "b".
        note.set ("name", std::string (40, static_cast<char> ('a' + i % 26)));
        notes.push_back (std::move (note));
    }

    SerializedData document;
    document.set ("notes", std::move (notes));
    return document;
}

bool isNote (const SerializedData& note, int i)
{
    // The default uid matches no index in use, so a note that lost its uid fails. This works only
    // for notes made with a firstUid of 0.
    return note.get<unsigned int> ("uid", 0xffffffffu) == static_cast<unsigned int> (i)
           && note.get<std::string> ("name") == std::string (40, static_cast<char> ('a' + i % 26));
}

TEST (SerializedDataTest, DocumentsReadTogetherLiveOnApart)
{
    // Each document of a list read at once must stay whole however it leaves the others, after
    // they are gone and whichever thread lets it go last.
    constexpr int count = 20000;
    // Held in an optional so that the parent can be destroyed at a chosen point while its former
    // children live on.
    std::optional<SerializedData> document = SerializedData::fromBinary (manyNotes (count).toBinary());

    auto& notes = std::get<std::vector<SerializedData>> (document->at ("notes"));
    ASSERT_EQ (notes.size(), size_t {count});

    // Three ways to leave the list: moved out, copied, and moved out and then enlarged below.
    auto moved = std::move (notes[17]);
    const auto copied = notes[count - 1];
    auto grown = std::move (notes[5]);

    // Twenty more entries make the document outgrow the two it was read with.
    for (int i = 0; i < 20; ++i)
        grown.set ("extra" + std::to_string (i), i);

    std::vector<SerializedData> quarters[4];

    // Notes 5 and 17 are empty after their moves and are passed over. The last note was only
    // copied, so it goes to a quarter as well.
    for (int i = 0; i < count; ++i)
        if (!notes[static_cast<size_t> (i)].empty())
            quarters[i % 4].push_back (std::move (notes[static_cast<size_t> (i)]));

    // The parent goes first, then the rest, on four threads at once.
    document.reset();
    // The reference notes is invalid once the parent is reset, so the threads touch only the
    // quarters, one each.
    std::vector<std::thread> threads;

    for (auto& quarter : quarters)
        threads.emplace_back (
            [&quarter]
            {
                // Looks at a sample, about six notes out of some 5,000 in a quarter.
                for (size_t i = 0; i < quarter.size(); i += 997)
                    EXPECT_TRUE (isNote (quarter[i], static_cast<int> (quarter[i].get<unsigned int> ("uid"))));

                // Releases the notes on this thread, although another thread read them.
                quarter.clear();
            });

    for (auto& thread : threads)
        thread.join();

    // What the others held may be handed out again before the kept ones are looked at.
    const std::vector<std::string> filler (20000, std::string (200, 'z'));
    // Uids from 1,000,000 upwards, so that reused memory showing through in a kept note would give
    // a wrong uid.
    const auto other = SerializedData::fromBinary (manyNotes (count, 1000000).toBinary());

    EXPECT_TRUE (isNote (moved, 17));
    EXPECT_TRUE (isNote (copied, count - 1));
    EXPECT_TRUE (isNote (grown, 5));
    EXPECT_EQ (grown.get<int> ("extra19", -1), 19);

    // The last holder is let go on yet another thread.
    std::thread ([&moved] { moved = SerializedData(); }).join();
    EXPECT_TRUE (moved.empty());
}

TEST (SerializedDataTest, DroppedDocumentsLeaveNoMemoryInUse)
{
    // Nothing is kept aside once a document goes: not after trees dropped from several threads
    // at once, nor after a long session's notes are read and dropped.
    const auto makeTree = []
    {
        // 300 documents with 100 leaves each make 30,000 texts of 200 characters, about 6 MB in
        // one tree.
        std::vector<SerializedData> outer (300);

        for (auto& document : outer)
        {
            std::vector<SerializedData> inner (100);

            for (auto& leaf : inner)
                leaf.set ("text", std::string (200, 'q'));

            document.set ("inner", std::move (inner));
            document.set ("small", std::vector<SerializedData> (3));
        }

        SerializedData tree;
        tree.set ("outer", std::move (outer));
        return tree;
    };

    const auto dropTrees = [&]
    {
        std::vector<std::thread> threads;

        for (int t = 0; t < 3; ++t)
            threads.emplace_back ([&] { auto tree = makeTree(); });

        auto tree = makeTree();
        // The first tree is dropped here while the other threads may still be building or dropping
        // theirs.
        tree = makeTree();

        for (auto& thread : threads)
            thread.join();
    };

    // Made once and kept for the whole test, so it belongs to the baseline and not to the growth.
    const auto session = manyNotes (100000).toBinary();

    const auto readAndDrop = [&]
    {
        const auto document = SerializedData::fromBinary (session);
        ASSERT_EQ (std::get<std::vector<SerializedData>> (document.at ("notes")).size(), 100000u);
    };

    const std::pair<const char*, std::function<void()>> cases[] = {
        {"trees dropped from several threads", dropTrees},
        {"a session of 100,000 notes read and dropped", readAndDrop},
    };

    for (const auto& [name, dropDocuments] : cases)
    {
        SCOPED_TRACE (name);
        // A first run before measuring, so that memory set up once and kept does not count as
        // growth.
        dropDocuments();
        const auto inUse = mallinfo2().uordblks;

        for (int round = 0; round < 3; ++round)
            dropDocuments();

        // 1 MiB of slack covers small variations, while one tree left behind, or the names of one
        // session at about 4 MB, would exceed it.
        EXPECT_LT (mallinfo2().uordblks, inUse + (size_t {1} << 20));
    }
}

TEST (SerializedDataTest, TransformedVisitsEveryNestedDocument)
{
    SerializedData leaf;
    leaf.set ("attachedTransforms", std::vector<unsigned int> {1, 2});
    SerializedData clip;
    clip.set ("sequence", leaf);
    SerializedData root;
    root.set ("clips", std::vector<SerializedData> {clip, clip});
    root.set ("attachedTransforms", std::vector<unsigned int> {3});

    // The function is called on each document in the tree and may change it in place; the changes
    // go to the returned document.
    const auto result = root.transformed (
        [] (SerializedData& node)
        {
            // Nodes without this list, such as the clips themselves, give null and are left as
            // they are.
            if (auto* uids = node.getOptional<std::vector<unsigned int>> ("attachedTransforms"))
                uids->push_back (99);
        });

    EXPECT_EQ (result.get<std::vector<unsigned int>> ("attachedTransforms"), (std::vector<unsigned int> {3, 99}));
    for (const auto& c : std::get<std::vector<SerializedData>> (result.at ("clips")))
        EXPECT_EQ (std::get<SerializedData> (c.at ("sequence")).get<std::vector<unsigned int>> ("attachedTransforms"),
                   (std::vector<unsigned int> {1, 2, 99}));

    // The source must not have changed.
    EXPECT_EQ (root.get<std::vector<unsigned int>> ("attachedTransforms"), (std::vector<unsigned int> {3}));
}

/** Keys of every length up to 40 characters, some sharing long prefixes. */
std::vector<std::string> makeKeys (size_t count, uint32_t seed)
{
    std::vector<std::string> keys;
    auto state = seed;

    for (size_t i = 0; i < count; ++i)
    {
        // A simple generator with a fixed seed, so each run gets the same keys. Unsigned
        // arithmetic wraps, which is well defined.
        state = state * 1664525u + 1013904223u;
        const auto length = 1 + (state >> 24) % 40;
        std::string key = i % 3 == 0 ? "attachedTransforms" : "k";
        // The index makes every key different: the filling below consists of letters only, so the
        // digits always end where the index ends.
        key += std::to_string (i);

        // Fills up to the drawn length; a key that is already longer stays as it is. The remainder
        // keeps the shift below 24 and so within the 32 bits of state.
        while (key.size() < length)
            key += static_cast<char> ('a' + (state >> (key.size() % 24)) % 26);

        keys.push_back (key);
    }

    return keys;
}

std::vector<std::string> keysOf (const SerializedData& document)
{
    std::vector<std::string> keys;

    for (const auto& entry : document)
        keys.push_back (entry.first);

    return keys;
}

TEST (SerializedDataTest, EntriesKeepTheOrderTheyWereAddedIn)
{
    // The order of insertion is the order of the stored bytes, so a document read and saved
    // again gives the same bytes, small or large.
    for (size_t count : {size_t {3}, size_t {40}, size_t {500}})
    {
        SCOPED_TRACE (count);
        const auto keys = makeKeys (count, 5);
        SerializedData document;

        for (size_t i = 0; i < keys.size(); ++i)
            document.set (keys[i], static_cast<int> (i));

        // Overwriting keeps the place; merging adds the new keys at the end.
        document.set (keys[0], -1);
        // One new key and one that the document already has, so the merge must append only "zzz".
        SerializedData extra;
        extra.set ("zzz", 1);
        extra.set (keys[1], 2);
        document.merge (extra);

        auto expected = keys;
        expected.push_back ("zzz");
        EXPECT_EQ (keysOf (document), expected);
        // A copy must keep the order too.
        EXPECT_EQ (keysOf (SerializedData (document)), expected);

        const auto binary = document.toBinary();
        const auto read = SerializedData::fromBinary (binary);
        EXPECT_EQ (keysOf (read), expected);
        // Equality does not look at order, so the bytes are compared as well.
        EXPECT_EQ (read.toBinary(), binary);

        const auto json = SerializedData::fromJSON (document.toJSON());
        ASSERT_TRUE (json.has_value());
        EXPECT_EQ (keysOf (*json), expected);
    }
}

TEST (SerializedDataTest, LargeListsAreWrittenAndReadAsSmallOnes)
{
    // The bytes of a large list are those of its documents one after another, and a broken
    // document ends the reading with the entries before the list kept, wherever it lies.
    constexpr int count = 20000;
    // Copies the list, because the document it comes from is a temporary that ends with this
    // statement.
    const auto notes = std::get<std::vector<SerializedData>> (manyNotes (count).at ("notes"));
    SerializedData list;
    list.set ("notes", notes);

    // The head of the archive: one entry, a key of five characters, alternative 9 for a list of
    // documents, and the number of elements.
    auto expected =
        bytesOf<uint64_t> (1) + bytesOf<uint64_t> (5) + "notes" + bytesOf<int32_t> (9) + bytesOf<uint64_t> (count);

    for (const auto& note : notes)
        expected += archiveOf (note);

    ASSERT_GT (expected.size(), size_t {1} << 20);
    // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of binary text.
    EXPECT_TRUE (archiveOf (list) == expected);

    // Two entries before the list and one after it: the first two must survive a broken list, and
    // "last" must be lost with it.
    SerializedData document;
    document.set ("first", 1);
    document.set ("second", 2);
    document.set ("notes", notes);
    document.set ("last", std::string ("text"));
    const auto archive = archiveOf (document);
    const std::vector<std::string> keysBeforeList {"first", "second"};

    for (const auto broken : {0, 7777, count - 1})
    {
        SCOPED_TRACE (broken);
        auto damaged = archive;

        // Give the name of one note an alternative that does not exist.
        const auto name = damaged.find (notes[static_cast<size_t> (broken)].get<std::string> ("name"),
                                        damaged.find (archiveOf (notes[static_cast<size_t> (broken)])));
        ASSERT_NE (name, std::string::npos);
        // In front of the text lie its eight-byte length and, before that, the four-byte index, so
        // the index starts 12 bytes back. Replacing it with 99 keeps the size, and nothing else in
        // the archive moves.
        damaged.replace (name - sizeof (uint64_t) - sizeof (int32_t), sizeof (int32_t), bytesOf<int32_t> (99));

        // The notes read before the broken one are dropped too; a list is kept whole or not at
        // all.
        EXPECT_EQ (keysOf (SerializedData::fromBinary (frame (damaged))), keysBeforeList);
    }
}

TEST (SerializedDataTest, LargeDocumentsKeepEveryEntryThroughCopiesMovesAndMerges)
{
    const auto keys = makeKeys (500, 3);
    SerializedData document;

    for (size_t i = 0; i < keys.size(); ++i)
    {
        SerializedData nested;
        nested.set ("i", static_cast<int> (i));
        // Alternates texts and nested documents, so copies and moves have to handle both kinds of
        // owned value.
        document.set (keys[i], i % 2 == 0 ? Value (std::string (keys[i] + keys[i])) : Value (std::move (nested)));
    }

    auto copy = document;
    auto moved = std::move (copy);
    SerializedData merged;
    // Set before the merge, so this key must keep the int 1 and not take the text from the source.
    merged.set (keys[0], 1);
    merged.merge (moved);

    ASSERT_EQ (moved.size(), keys.size());
    ASSERT_EQ (merged.size(), keys.size());
    EXPECT_EQ (moved, document);
    EXPECT_NE (merged, document);
    EXPECT_EQ (merged.get<int> (keys[0]), 1);
    EXPECT_FALSE (merged.contains ("absent"));

    // Starts at 1 because the first key holds the int set before the merge.
    for (size_t i = 1; i < keys.size(); ++i)
    {
        SCOPED_TRACE (keys[i]);

        if (i % 2 == 0)
            EXPECT_EQ (merged.get<std::string> (keys[i]), keys[i] + keys[i]);
        else
            EXPECT_EQ (merged.get<SerializedData> (keys[i]).get<int> ("i", -1), static_cast<int> (i));
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer
