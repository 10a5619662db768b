#include "sequencer/document/SerializedData.h"

#include "sequencer/document/Sha256.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <new>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <thread>
#include <tuple>
#include <utility>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void) (address), (void) (size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void) (address), (void) (size))
#endif

namespace Quorel::Core::Sequencer
{
namespace
{

//==============================================================================
/** Reads straight from a caller's buffer, so decoding makes no copy of its input. */
class MemoryReadBuffer : public std::streambuf
{
public:
    explicit MemoryReadBuffer (std::string_view bytes)
    {
        auto* start = const_cast<char*> (bytes.data());
        setg (start, start, start + bytes.size());
    }

protected:
    // One copy per read, without the generic buffer-refill loop.
    std::streamsize xsgetn (char* target, std::streamsize count) override
    {
        const auto available = static_cast<std::streamsize> (egptr() - gptr());
        const auto taken = std::min (count, available);

        if (taken > 0)
        {
            std::memcpy (target, gptr(), static_cast<size_t> (taken));
            setg (eback(), gptr() + taken, egptr());
        }

        return taken;
    }
};

/** Appends whatever is written to a string. */
class StringWriteBuffer : public std::streambuf
{
public:
    explicit StringWriteBuffer (std::string& target) : out (target) {}

protected:
    std::streamsize xsputn (const char* data, std::streamsize count) override
    {
        out.append (data, static_cast<size_t> (count));
        return count;
    }

    int_type overflow (int_type c) override
    {
        if (!traits_type::eq_int_type (c, traits_type::eof()))
            out.push_back (traits_type::to_char_type (c));

        return traits_type::not_eof (c);
    }

private:
    std::string& out;
};

/** Thrown when a binary archive promises more than it holds or nests too deep. */
struct MalformedArchive
{
};

constexpr int numAlternatives = static_cast<int> (std::variant_size_v<SerializedData::Value>);

/** The payload of alternative 0: an empty object in JSON, nothing in binary. */
struct EmptyPayload
{
    template <class Archive>
    void serialize (Archive&)
    {
    }
};

/** An identifier travels as its 32 lowercase hex digits. */
struct UuidText
{
    std::string text;

    template <class Archive>
    void serialize (Archive& ar)
    {
        ar (text);
    }
};

std::string toText (const juce::Uuid& uuid) { return uuid.toString().toStdString(); }

/** Reads the hex digits of the text into the identifier's 16 bytes, zero-padded, and ignores
    every other character (so a dashed form reads too). The framework's own parser would write
    past its buffer on text that is not valid UTF-8, which a crafted file can hold.
*/
juce::Uuid fromText (std::string_view text)
{
    std::array<juce::uint8, 16> bytes {};
    size_t nibble = 0;

    for (auto c : text)
    {
        int value = -1;

        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;

        if (value < 0)
            continue;

        if (nibble >= 2 * bytes.size())
            break;

        bytes[nibble / 2] = static_cast<juce::uint8> (bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }

    return juce::Uuid (bytes.data());
}

//==============================================================================
// The binary archive: little-endian integers, 64-bit counts in front of strings, lists and
// documents, and a document as its entry count followed by key, alternative index and payload.

constexpr size_t countBytes = sizeof (uint64_t);
constexpr size_t uuidTextLength = 32;

//==============================================================================
// Lists of many documents in large archives are written and read by a few threads, each its share
// of whole documents.

#if defined(QUOREL_DECODER_FUZZING)
// Small enough for the fuzzer's inputs to reach the shared paths.
constexpr size_t minSharedDocuments = 2;
constexpr size_t minSharedBytes = 64;
#else
constexpr size_t minSharedDocuments = 256;
constexpr size_t minSharedBytes = size_t {1} << 20;
#endif

constexpr size_t maxSharingThreads = 8;

size_t numSharesFor (size_t numDocuments) noexcept
{
    return std::min ({maxSharingThreads, size_t {std::max (1u, std::thread::hardware_concurrency())}, numDocuments});
}

/** Runs the function for every share, each on a thread of its own and the first on this one;
    false when a thread could not be had or the function threw on one.
*/
template <typename Function>
bool forEachShare (size_t numShares, Function&& function) noexcept
{
    std::atomic<bool> failed {false};

    const auto runShare = [&] (size_t share) noexcept
    {
        try
        {
            function (share);
        }
        catch (...)
        {
            failed = true;
        }
    };

    std::vector<std::thread> helpers;

    try
    {
        helpers.reserve (numShares - 1);

        for (size_t share = 1; share < numShares; ++share)
            helpers.emplace_back (runShare, share);
    }
    catch (...)
    {
        failed = true;
    }

    if (!failed)
        runShare (0);

    for (auto& helper : helpers)
        helper.join();

    return !failed;
}

/** std::visit as a switch, which the compiler inlines into the walks over every value of a tree;
    like std::visit, it throws for a value left without an alternative.
*/
template <typename Function>
decltype (auto) visitValue (Function&& function, const SerializedData::Value& value)
{
    static_assert (numAlternatives == 15);

    switch (value.index())
    {
        case 0: return function (*std::get_if<0> (&value));
        case 1: return function (*std::get_if<1> (&value));
        case 2: return function (*std::get_if<2> (&value));
        case 3: return function (*std::get_if<3> (&value));
        case 4: return function (*std::get_if<4> (&value));
        case 5: return function (*std::get_if<5> (&value));
        case 6: return function (*std::get_if<6> (&value));
        case 7: return function (*std::get_if<7> (&value));
        case 8: return function (*std::get_if<8> (&value));
        case 9: return function (*std::get_if<9> (&value));
        case 10: return function (*std::get_if<10> (&value));
        case 11: return function (*std::get_if<11> (&value));
        case 12: return function (*std::get_if<12> (&value));
        case 13: return function (*std::get_if<13> (&value));
        case 14: return function (*std::get_if<14> (&value));
        default: throw std::bad_variant_access();
    }
}

} // namespace

/** Writes the archive into a buffer sized by a first walk over the tree. One exact allocation is
    cheaper than a buffer that grows: every grown copy is fresh memory the system must map.

    A large list of documents is sized and written by a few threads, each its share of whole
    documents at the place the sizes give it.
*/
class ArchiveWriter
{
public:
    /** Tells a reader on another thread how much of the buffer is written, in steps. */
    struct Progress
    {
        const char* start;
        const char* nextReport;
        std::atomic<size_t>& written;

        static constexpr size_t step = 256 * 1024;

        void report (const char* out) noexcept
        {
            written.store (static_cast<size_t> (out - start), std::memory_order_release);
            written.notify_one();
            nextReport = out + step;
        }
    };

    /** Room the writer may use past the end of the archive. */
    static constexpr size_t slackBytes = 16;

    /** A writer that may share large lists out to other threads unless it writes a share itself. */
    explicit ArchiveWriter (bool mayShareLists = true) noexcept : sharesLists (mayShareLists) {}

    size_t archiveSize (const SerializedData& document)
    {
        auto total = countBytes;

        if (const auto* storage = document.storage)
        {
            // The size does not depend on the order, so the entries are taken as they lie.
            const auto* nodes = storage->nodes();

            for (uint32_t i = 0; i < storage->size; ++i)
                total += countBytes + nodes[i].entry.first.size() + sizeof (int32_t) + payloadSize (nodes[i].entry.second);
        }

        return total;
    }

    /** Writes a sized document into the buffer, which holds slackBytes more than the archive. */
    void write (char* out, const SerializedData& document, size_t size, Progress* progress = nullptr) noexcept
    {
        limit = out + size + slackBytes;
        writeDocument (out, document, progress);
        jassert (out == limit - slackBytes);

        if (progress != nullptr)
            progress->report (out);
    }

private:
    /** A list sized by a few threads: where each share starts, in documents and in bytes. */
    struct SharedList
    {
        const std::vector<SerializedData>* documents;
        std::vector<size_t> firstOfShare;
        std::vector<size_t> startOfShare;
    };

    void writeDocument (char*& out, const SerializedData& document, Progress* progress) noexcept
    {
        if (progress != nullptr && out >= progress->nextReport)
            progress->report (out);

        putCount (out, document.size());

        for (const auto& [key, value] : document)
        {
            putCount (out, key.size());
            putText (out, key);
            writeValue (out, value, progress);
        }
    }

    size_t listSize (const std::vector<SerializedData>& documents)
    {
        auto total = countBytes;

        if (sharesLists && documents.size() >= minSharedDocuments && numSharesFor (documents.size()) > 1)
        {
            // Shares of equal counts to size; shares of about equal bytes to write.
            const auto count = documents.size();
            const auto numShares = numSharesFor (count);
            std::vector<size_t> sizes (count);

            const auto sized = forEachShare (numShares,
                                             [&] (size_t share)
                                             {
                                                 ArchiveWriter writer (false);

                                                 for (auto i = count * share / numShares; i < count * (share + 1) / numShares; ++i)
                                                 {
                                                     SerializedData::prefetchAhead (documents, i);
                                                     sizes[i] = writer.archiveSize (documents[i]);
                                                 }
                                             });

            if (sized)
            {
                // Share s starts with the first document at or past s / numShares of the bytes.
                const auto bytes = std::accumulate (sizes.begin(), sizes.end(), size_t {0});
                SharedList list {&documents, {}, {}};
                size_t before = 0;

                for (size_t i = 0; i < count; before += sizes[i++])
                    while (list.firstOfShare.size() < numShares && before >= list.firstOfShare.size() * (bytes / numShares))
                    {
                        list.firstOfShare.push_back (i);
                        list.startOfShare.push_back (before);
                    }

                while (list.firstOfShare.size() <= numShares)
                {
                    list.firstOfShare.push_back (count);
                    list.startOfShare.push_back (bytes);
                }

                if (bytes >= minSharedBytes)
                    sharedLists.push_back (std::move (list));

                return total + bytes;
            }
        }

        for (size_t i = 0; i < documents.size(); ++i)
        {
            SerializedData::prefetchAhead (documents, i);
            total += archiveSize (documents[i]);
        }

        return total;
    }

    void writeList (char*& out, const std::vector<SerializedData>& documents, Progress* progress) noexcept
    {
        putCount (out, documents.size());

        const auto shared = std::find_if (sharedLists.begin(), sharedLists.end(),
                                          [&] (const SharedList& list) { return list.documents == &documents; });

        if (shared != sharedLists.end())
        {
            // Each share writes up to where the next starts; this thread's share tells the digest
            // how far it is, the rest is told once all are written.
            const auto& list = *shared;
            auto* listStart = out;

            const auto written = forEachShare (list.firstOfShare.size() - 1,
                                               [&] (size_t share)
                                               {
                                                   ArchiveWriter writer (false);
                                                   auto* at = listStart + list.startOfShare[share];
                                                   writer.limit = listStart + list.startOfShare[share + 1];

                                                   for (auto i = list.firstOfShare[share]; i < list.firstOfShare[share + 1]; ++i)
                                                   {
                                                       SerializedData::prefetchAhead (documents, i);
                                                       writer.writeDocument (at, documents[i], share == 0 ? progress : nullptr);
                                                   }
                                               });

            if (written)
            {
                out = listStart + list.startOfShare.back();

                if (progress != nullptr)
                    progress->report (out);

                return;
            }
        }

        for (size_t i = 0; i < documents.size(); ++i)
        {
            SerializedData::prefetchAhead (documents, i);
            writeDocument (out, documents[i], progress);
        }
    }

    /** A text's bytes; a short one as one fixed-size copy where the room allows (a string's
        buffer always holds at least 16 bytes).
    */
    void putText (char*& out, const std::string& text) const noexcept
    {
        if (text.size() < slackBytes && text.capacity() + 1 >= slackBytes
            && static_cast<size_t> (limit - out) >= slackBytes)
        {
            std::memcpy (out, text.data(), slackBytes);
            out += text.size();
        }
        else
        {
            putBytes (out, text.data(), text.size());
        }
    }

    template <typename T>
    static void putRaw (char*& out, const T& value) noexcept
    {
        std::memcpy (out, &value, sizeof (T));
        out += sizeof (T);
    }

    static void putBytes (char*& out, const void* data, size_t size) noexcept
    {
        if (size > 0)
            std::memcpy (out, data, size);

        out += size;
    }

    static void putCount (char*& out, size_t count) noexcept { putRaw (out, static_cast<uint64_t> (count)); }

    size_t payloadSize (const SerializedData::Value& value)
    {
        return visitValue (
            [this] (const auto& payload) -> size_t
            {
                using T = std::decay_t<decltype (payload)>;

                if constexpr (std::is_same_v<T, std::monostate>)
                    return 0;
                else if constexpr (std::is_arithmetic_v<T>)
                    return sizeof (T);
                else if constexpr (std::is_same_v<T, std::string>)
                    return countBytes + payload.size();
                else if constexpr (std::is_same_v<T, SerializedData>)
                    return archiveSize (payload);
                else if constexpr (std::is_same_v<T, std::vector<SerializedData>>)
                    return listSize (payload);
                else if constexpr (std::is_same_v<T, juce::Uuid>)
                    return countBytes + uuidTextLength;
                else if constexpr (std::is_same_v<T, SerializedData::Bytes16>)
                    return payload.size();
                else
                    return countBytes + payload.size() * sizeof (typename T::value_type);
            },
            value);
    }

    void writeValue (char*& out, const SerializedData::Value& value, Progress* progress) noexcept
    {
        putRaw (out, static_cast<int32_t> (value.index()));

        visitValue (
            [this, &out, progress] (const auto& payload)
            {
                using T = std::decay_t<decltype (payload)>;

                if constexpr (std::is_same_v<T, std::monostate>)
                {
                }
                else if constexpr (std::is_same_v<T, bool>)
                    putRaw (out, static_cast<unsigned char> (payload ? 1 : 0));
                else if constexpr (std::is_arithmetic_v<T>)
                    putRaw (out, payload);
                else if constexpr (std::is_same_v<T, std::string>)
                {
                    putCount (out, payload.size());
                    putText (out, payload);
                }
                else if constexpr (std::is_same_v<T, SerializedData>)
                    writeDocument (out, payload, progress);
                else if constexpr (std::is_same_v<T, std::vector<SerializedData>>)
                    writeList (out, payload, progress);
                else if constexpr (std::is_same_v<T, juce::Uuid>)
                {
                    static constexpr char digits[] = "0123456789abcdef";
                    putCount (out, uuidTextLength);
                    const auto* bytes = payload.getRawData();

                    for (size_t i = 0; i < 16; ++i)
                    {
                        *out++ = digits[bytes[i] >> 4];
                        *out++ = digits[bytes[i] & 15];
                    }
                }
                else if constexpr (std::is_same_v<T, SerializedData::Bytes16>)
                    putBytes (out, payload.data(), payload.size());
                else
                {
                    putCount (out, payload.size());
                    putBytes (out, payload.data(), payload.size() * sizeof (typename T::value_type));
                }
            },
            value);
    }

    bool sharesLists;
    const char* limit = nullptr;
    std::vector<SharedList> sharedLists;
};

//==============================================================================
/** Reads the archive with every count checked against the bytes left. */
class ArchiveReader
{
public:
    /** A reader of the bytes, at the nesting depth given; a reader that may share large lists
        out to other threads unless it reads a share itself.
    */
    explicit ArchiveReader (std::string_view bytes, int startDepth = 0, bool mayShareLists = true) noexcept :
        next (bytes.data()), end (bytes.data() + bytes.size()), depth (startDepth), sharesLists (mayShareLists)
    {
    }

    /** Fills a new document entry by entry, so a failure keeps what was read before it. */
    void readDocument (SerializedData& document)
    {
        if (++depth > SerializedData::maxNestingDepth)
            throw MalformedArchive {};

        // An entry is at least its key length and its alternative index.
        const auto count = readCount (countBytes + sizeof (int32_t));
        document.startReading (static_cast<size_t> (count));

        for (uint64_t i = 0; i < count; ++i)
        {
            const auto key = readText();
            const auto hash = hashOf (key);
            const auto index = read<int32_t>();

            // The value is read in place, past the last entry, and joins the entries once read. The
            // first occurrence of a key wins. An insertion makes the buckets of a small document,
            // as it did when entries were read whole; a first entry that cannot be read leaves
            // them as they were.
            const auto bucketState = std::pair (document.storage->bucketCount, document.storage->nextResize);
            uint32_t linkAfter = 0;
            auto* node = document.placeAbsent (key, hash, linkAfter);

            if (node == nullptr)
            {
                SerializedData::Value ignored;
                readValue (index, ignored);
                continue;
            }

            try
            {
                readValue (index, node->entry.second);
            }
            catch (...)
            {
                document.dropPlaced();

                if (document.storage->size == 0)
                    std::tie (document.storage->bucketCount, document.storage->nextResize) = bucketState;

                throw;
            }

            document.linkPlaced (linkAfter);
        }

        --depth;
    }

private:
    /** The hashes of the last keys seen: the same few keys come back in every note and clip. */
    struct CachedKey
    {
        uint64_t words[2] {};
        size_t length = 0;
        size_t hash = SerializedData::hashKey ({});
    };

    static constexpr size_t maxCachedKeyLength = sizeof (CachedKey::words);

    size_t hashOf (std::string_view key) noexcept
    {
        if (key.size() > maxCachedKeyLength)
            return SerializedData::hashKey (key);

        uint64_t words[2] {};

        if (static_cast<size_t> (end - key.data()) >= sizeof (words))
        {
            // Whole words from the input and the bytes past the key masked off: copying a few
            // bytes onto the stack and reading them back as words stalls the load.
            std::memcpy (words, key.data(), sizeof (words));
            const auto keepBits = [] (size_t bytes) { return bytes >= 8 ? ~uint64_t {0} : (uint64_t {1} << (8 * bytes)) - 1; };
            words[0] &= keepBits (key.size());
            words[1] &= keepBits (key.size() > 8 ? key.size() - 8 : 0);
        }
        else
        {
            std::memcpy (words, key.data(), key.size());
        }

        const auto mixed = (words[0] ^ (words[1] * 31) ^ key.size()) * 0x9e3779b97f4a7c15ull;
        auto& cached = keyCache[mixed >> (64 - keyCacheBits)];

        if (cached.length != key.size() || cached.words[0] != words[0] || cached.words[1] != words[1])
            cached = {{words[0], words[1]}, key.size(), SerializedData::hashKey (key)};

        return cached.hash;
    }

    uint64_t bytesLeft() const noexcept { return static_cast<uint64_t> (end - next); }

    const char* take (size_t size)
    {
        if (bytesLeft() < size)
            throw MalformedArchive {};

        const auto* taken = next;
        next += size;
        return taken;
    }

    template <typename T>
    T read()
    {
        T value;
        std::memcpy (&value, take (sizeof (T)), sizeof (T));
        return value;
    }

    uint64_t readCount (uint64_t minimumBytesPerItem)
    {
        const auto count = read<uint64_t>();

        if (count > bytesLeft() / minimumBytesPerItem)
            throw MalformedArchive {};

        return count;
    }

    std::string_view readText()
    {
        const auto length = static_cast<size_t> (readCount (1));
        return {take (length), length};
    }

    template <typename T>
    void readArithmeticVector (SerializedData::Value& value)
    {
        const auto count = static_cast<size_t> (readCount (sizeof (T)));
        auto& values = value.emplace<std::vector<T>> (count);

        if (count > 0)
            std::memcpy (values.data(), take (count * sizeof (T)), count * sizeof (T));
    }

    /** Reads the payload of the alternative into an empty value. */
    void readValue (int32_t index, SerializedData::Value& value)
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
                value.emplace<std::string> (readText());
                return;
            case 8:
                readDocument (value.emplace<SerializedData>());
                return;
            case 9:
            {
                // Each document holds at least its own 8-byte entry count.
                const auto count = readCount (countBytes);
                auto& documents = value.emplace<std::vector<SerializedData>> (static_cast<size_t> (count));

                if (sharesLists && count >= minSharedDocuments && bytesLeft() >= minSharedBytes
                    && readShared (documents))
                    return;

                for (auto& document : documents)
                    readDocument (document);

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
                value.emplace<juce::Uuid> (fromText (readText()));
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

    /** Passes over a document with every check of reading it, building nothing. */
    void skipDocument()
    {
        if (++depth > SerializedData::maxNestingDepth)
            throw MalformedArchive {};

        const auto count = readCount (countBytes + sizeof (int32_t));

        for (uint64_t i = 0; i < count; ++i)
        {
            readText();
            skipValue (read<int32_t>());
        }

        --depth;
    }

    void skipValue (int32_t index)
    {
        switch (index)
        {
            case 0:
                return;
            case 1:
            case 2:
                take (sizeof (unsigned char));
                return;
            case 3:
            case 4:
            case 5:
                take (sizeof (int));
                return;
            case 6:
                take (sizeof (double));
                return;
            case 7:
            case 13:
                readText();
                return;
            case 8:
                skipDocument();
                return;
            case 9:
                for (auto count = readCount (countBytes); count > 0; --count)
                    skipDocument();

                return;
            case 10:
            case 12:
                take (static_cast<size_t> (readCount (sizeof (int))) * sizeof (int));
                return;
            case 11:
                take (static_cast<size_t> (readCount (sizeof (unsigned char))));
                return;
            case 14:
                take (sizeof (SerializedData::Bytes16));
                return;
            default:
                break;
        }

        throw MalformedArchive {};
    }

    bool readShared (std::vector<SerializedData>& documents);

    static constexpr int keyCacheBits = 6;

    const char* next;
    const char* end;
    int depth = 0;
    bool sharesLists;
    std::array<CachedKey, size_t {1} << keyCacheBits> keyCache {};
};

//==============================================================================
// Writing, and reading JSON (whose nesting is bounded before parsing).

template <class Archive>
void saveValue (Archive& ar, const SerializedData::Value& value)
{
    const auto index = static_cast<int32_t> (value.index());
    ar (cereal::make_nvp ("index", index));

    std::visit (
        [&ar] (const auto& payload)
        {
            using T = std::decay_t<decltype (payload)>;

            if constexpr (std::is_same_v<T, std::monostate>)
            {
                EmptyPayload empty;
                ar (cereal::make_nvp ("data", empty));
            }
            else if constexpr (std::is_same_v<T, juce::Uuid>)
            {
                UuidText text {toText (payload)};
                ar (cereal::make_nvp ("data", text));
            }
            else
            {
                ar (cereal::make_nvp ("data", payload));
            }
        },
        value);
}

template <typename T>
SerializedData::Value loadJsonPayload (cereal::JSONInputArchive& ar)
{
    if constexpr (std::is_same_v<T, std::monostate>)
    {
        EmptyPayload empty;
        ar (cereal::make_nvp ("data", empty));
        return std::monostate {};
    }
    else if constexpr (std::is_same_v<T, juce::Uuid>)
    {
        UuidText text;
        ar (cereal::make_nvp ("data", text));
        return fromText (text.text);
    }
    else
    {
        T payload {};
        ar (cereal::make_nvp ("data", payload));
        return payload;
    }
}

template <size_t... I>
SerializedData::Value loadJsonValue (cereal::JSONInputArchive& ar, int32_t index, std::index_sequence<I...>)
{
    using Loader = SerializedData::Value (*) (cereal::JSONInputArchive&);
    static constexpr Loader loaders[] = {&loadJsonPayload<std::variant_alternative_t<I, SerializedData::Value>>...};

    if (index < 0 || index >= numAlternatives)
        throw MalformedArchive {};

    return loaders[index](ar);
}

/** One entry as cereal sees it: {"key": ..., "value": {"index": ..., "data": ...}}. */
namespace
{

struct EntryWriter
{
    const std::string& key;
    const SerializedData::Value& value;

    struct ValueWriter
    {
        const SerializedData::Value& value;

        template <class Archive>
        void save (Archive& ar) const
        {
            saveValue (ar, value);
        }
    };

    template <class Archive>
    void save (Archive& ar) const
    {
        ar (cereal::make_nvp ("key", key), cereal::make_nvp ("value", ValueWriter {value}));
    }
};

struct JsonEntryReader
{
    std::string key;
    SerializedData::Value value;

    struct ValueReader
    {
        SerializedData::Value& value;

        void load (cereal::JSONInputArchive& ar)
        {
            int32_t index = -1;
            ar (cereal::make_nvp ("index", index));
            value = loadJsonValue (ar, index, std::make_index_sequence<numAlternatives> {});
        }
    };

    void load (cereal::JSONInputArchive& ar)
    {
        ValueReader reader {value};
        ar (cereal::make_nvp ("key", key), cereal::make_nvp ("value", reader));
    }
};

/** The end of the JSON number that starts at text[begin], or npos when it breaks the grammar
    -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
*/
size_t endOfJsonNumber (std::string_view text, size_t begin, bool& isInteger)
{
    auto i = begin;
    const auto digitsFrom = [&] (size_t from)
    {
        auto j = from;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        return j;
    };

    isInteger = true;

    if (i < text.size() && text[i] == '-')
        ++i;

    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return std::string_view::npos;

    i = text[i] == '0' ? i + 1 : digitsFrom (i);

    if (i < text.size() && text[i] == '.')
    {
        const auto fractionEnd = digitsFrom (i + 1);
        if (fractionEnd == i + 1)
            return std::string_view::npos;
        i = fractionEnd;
        isInteger = false;
    }

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const auto exponentEnd = digitsFrom (j);
        if (exponentEnd == j)
            return std::string_view::npos;
        i = exponentEnd;
        isInteger = false;
    }

    return i;
}

/** Whether a value that ends here is followed by what may follow a value. */
bool endsValue (std::string_view text, size_t end)
{
    return end >= text.size() || std::string_view (" \t\r\n,]}").find (text[end]) != std::string_view::npos;
}

/** The power of ten of the first non-zero digit of a valid JSON number (a non-zero one). */
long long decimalMagnitude (std::string_view token)
{
    const auto exponentAt = token.find_first_of ("eE");
    long long exponent = 0;

    if (exponentAt != std::string_view::npos)
    {
        const auto digits = token.substr (exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';

        for (auto c : digits)
            if (c >= '0' && c <= '9')
                exponent = std::min (exponent * 10 + (c - '0'), 1000000000LL);

        exponent = negative ? -exponent : exponent;
    }

    const auto mantissa = token.substr (0, exponentAt);
    const auto point = mantissa.find ('.');
    const auto integerPart = mantissa.substr (0, point);
    const auto firstNonZero = integerPart.find_first_of ("123456789");

    if (firstNonZero != std::string_view::npos)
        return exponent + static_cast<long long> (integerPart.size() - firstNonZero) - 1;

    const auto fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr (point + 1);
    const auto firstInFraction = fraction.find_first_of ("123456789");
    return exponent - static_cast<long long> (firstInFraction == std::string_view::npos ? 0 : firstInFraction) - 1;
}

/** The shortest text that reads back as exactly this double, in a form the parser handles. */
void appendCanonicalNumber (std::string& out, double value)
{
    if (std::isnan (value))
    {
        out += "NaN";
        return;
    }

    if (std::isinf (value))
    {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }

    if (value == 0.0)
    {
        out += std::signbit (value) ? "-0.0" : "0.0";
        return;
    }

    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.append (buffer, result.ptr);

    // Keep it a real number for the parser, as the writer does ("1" would read as an int).
    if (std::string_view (buffer, static_cast<size_t> (result.ptr - buffer)).find_first_of (".e")
        == std::string_view::npos)
        out += ".0";
}

/** Checks the nesting of JSON text and rewrites its real numbers into a canonical form.

    The recursive parser inside cereal would overflow the stack on deep nesting, and its
    full-precision number reader reads out of bounds on some numbers (a zero with a large
    exponent such as 0e87, or very long digit strings). Every real number is therefore read
    exactly here and written back as the shortest text of the same double, and integers too long
    for 64 bits are treated the same way. Returns nothing for text nested too deep or holding a
    malformed number.
*/
std::optional<std::string> prepareJson (std::string_view text)
{
    // A document level opens at most four brackets: its list, an entry, the value and a list of
    // documents around it.
    constexpr int maxBrackets = 4 * SerializedData::maxNestingDepth + 4;
    constexpr size_t maxIntegerDigits = 19;

    std::string out;
    out.reserve (text.size());
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxBrackets)
                return std::nullopt;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
        else if (c == '-' || (c >= '0' && c <= '9'))
        {
            bool isInteger = true;
            auto end = endOfJsonNumber (text, i, isInteger);

            // "-Infinity" is the writer's own text for a negative infinity.
            if (end == std::string_view::npos && text.substr (i, 9) == "-Infinity")
                end = i + 9;

            if (end == std::string_view::npos || !endsValue (text, end))
                return std::nullopt;

            const auto token = text.substr (i, end - i);
            const auto digits = token.size() - (token.front() == '-' ? 1 : 0);

            if (token == "-Infinity" || (isInteger && digits <= maxIntegerDigits))
            {
                out += token;
            }
            else
            {
                double value = 0.0;
                const auto result = std::from_chars (token.data(), token.data() + token.size(), value);

                if (result.ec == std::errc::result_out_of_range)
                {
                    // Too large or too small for a double: keep the direction, as reading would.
                    const bool negative = token.front() == '-';
                    const bool tiny = decimalMagnitude (token) < 0;
                    value = tiny ? (negative ? -0.0 : 0.0)
                                 : (negative ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity());
                }
                else if (result.ec != std::errc())
                {
                    return std::nullopt;
                }

                appendCanonicalNumber (out, value);
            }

            i = end - 1;
            continue;
        }
        else if (c == 'N' || c == 'I')
        {
            // The parser takes any prefix of these as the whole word and then reads on into a
            // fraction, so they must stand alone.
            const auto word = text.substr (i, 3) == "NaN"        ? std::string_view ("NaN")
                              : text.substr (i, 8) == "Infinity" ? std::string_view ("Infinity")
                                                                 : std::string_view();

            if (word.empty() || !endsValue (text, i + word.size()))
                return std::nullopt;

            out += word;
            i += word.size() - 1;
            continue;
        }

        out += c;
    }

    return out;
}

} // namespace

//==============================================================================
// cereal finds these by argument-dependent lookup; only the JSON form goes through cereal.

template <class Archive>
void save (Archive& ar, const SerializedData& document)
{
    ar (cereal::make_size_tag (static_cast<cereal::size_type> (document.size())));

    for (const auto& [key, value] : document)
        ar (EntryWriter {key, value});
}

void load (cereal::JSONInputArchive& ar, SerializedData& document)
{
    document.clear();
    cereal::size_type count = 0;
    ar (cereal::make_size_tag (count));

    for (cereal::size_type i = 0; i < count; ++i)
    {
        JsonEntryReader entry;
        ar (entry);

        document.tryEmplace (std::move (entry.key), std::move (entry.value));
    }
}

//==============================================================================
namespace
{

using Node = SerializedData::Node;
using Storage = SerializedData::Storage;

static_assert (sizeof (Storage) % alignof (Node) == 0);
static_assert (alignof (Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

constexpr uint32_t endIndex = SerializedData::endIndex;

/** Stands for the start of the list where a bucket's run begins the list. */
constexpr uint32_t beforeFirst = endIndex - 1;

constexpr uint32_t maxEntries = beforeFirst;

/** Documents up to this size find keys and bucket runs by walking their entries. */
constexpr uint32_t maxWalkedEntries = 16;

/** The room made at the first entry. */
constexpr size_t initialCapacity = 4;

/** Room made in advance for a count read from untrusted data is capped; beyond it, growth pays. */
constexpr size_t maxReservedCapacity = 4096;

/** Bucket counts below the first prime of the table. */
constexpr unsigned char smallBucketCounts[] = {2, 2, 2, 3, 5, 5, 7, 7, 11, 11, 11, 11, 13, 13};

/** The bucket counts from 17 up, about 8% apart; the last one is the cap. */
constexpr uint64_t primeBucketCounts[] = {
    17ull,
    19ull,
    23ull,
    29ull,
    31ull,
    37ull,
    41ull,
    43ull,
    47ull,
    53ull,
    59ull,
    61ull,
    67ull,
    71ull,
    73ull,
    79ull,
    83ull,
    89ull,
    97ull,
    103ull,
    109ull,
    113ull,
    127ull,
    137ull,
    139ull,
    149ull,
    157ull,
    167ull,
    179ull,
    193ull,
    199ull,
    211ull,
    227ull,
    241ull,
    257ull,
    277ull,
    293ull,
    313ull,
    337ull,
    359ull,
    383ull,
    409ull,
    439ull,
    467ull,
    503ull,
    541ull,
    577ull,
    619ull,
    661ull,
    709ull,
    761ull,
    823ull,
    887ull,
    953ull,
    1031ull,
    1109ull,
    1193ull,
    1289ull,
    1381ull,
    1493ull,
    1613ull,
    1741ull,
    1879ull,
    2029ull,
    2179ull,
    2357ull,
    2549ull,
    2753ull,
    2971ull,
    3209ull,
    3469ull,
    3739ull,
    4027ull,
    4349ull,
    4703ull,
    5087ull,
    5503ull,
    5953ull,
    6427ull,
    6949ull,
    7517ull,
    8123ull,
    8783ull,
    9497ull,
    10273ull,
    11113ull,
    12011ull,
    12983ull,
    14033ull,
    15173ull,
    16411ull,
    17749ull,
    19183ull,
    20753ull,
    22447ull,
    24281ull,
    26267ull,
    28411ull,
    30727ull,
    33223ull,
    35933ull,
    38873ull,
    42043ull,
    45481ull,
    49201ull,
    53201ull,
    57557ull,
    62233ull,
    67307ull,
    72817ull,
    78779ull,
    85229ull,
    92203ull,
    99733ull,
    107897ull,
    116731ull,
    126271ull,
    136607ull,
    147793ull,
    159871ull,
    172933ull,
    187091ull,
    202409ull,
    218971ull,
    236897ull,
    256279ull,
    277261ull,
    299951ull,
    324503ull,
    351061ull,
    379787ull,
    410857ull,
    444487ull,
    480881ull,
    520241ull,
    562841ull,
    608903ull,
    658753ull,
    712697ull,
    771049ull,
    834181ull,
    902483ull,
    976369ull,
    1056323ull,
    1142821ull,
    1236397ull,
    1337629ull,
    1447153ull,
    1565659ull,
    1693859ull,
    1832561ull,
    1982627ull,
    2144977ull,
    2320627ull,
    2510653ull,
    2716249ull,
    2938679ull,
    3179303ull,
    3439651ull,
    3721303ull,
    4026031ull,
    4355707ull,
    4712381ull,
    5098259ull,
    5515729ull,
    5967347ull,
    6456007ull,
    6984629ull,
    7556579ull,
    8175383ull,
    8844859ull,
    9569143ull,
    10352717ull,
    11200489ull,
    12117689ull,
    13109983ull,
    14183539ull,
    15345007ull,
    16601593ull,
    17961079ull,
    19431899ull,
    21023161ull,
    22744717ull,
    24607243ull,
    26622317ull,
    28802401ull,
    31160981ull,
    33712729ull,
    36473443ull,
    39460231ull,
    42691603ull,
    46187573ull,
    49969847ull,
    54061849ull,
    58488943ull,
    63278561ull,
    68460391ull,
    74066549ull,
    80131819ull,
    86693767ull,
    93793069ull,
    101473717ull,
    109783337ull,
    118773397ull,
    128499677ull,
    139022417ull,
    150406843ull,
    162723577ull,
    176048909ull,
    190465427ull,
    206062531ull,
    222936881ull,
    241193053ull,
    260944219ull,
    282312799ull,
    305431229ull,
    330442829ull,
    357502601ull,
    386778277ull,
    418451333ull,
    452718089ull,
    489790921ull,
    529899637ull,
    573292817ull,
    620239453ull,
    671030513ull,
    725980837ull,
    785430967ull,
    849749479ull,
    919334987ull,
    994618837ull,
    1076067617ull,
    1164186217ull,
    1259520799ull,
    1362662261ull,
    1474249943ull,
    1594975441ull,
    1725587117ull,
    1866894511ull,
    2019773507ull,
    2185171673ull,
    2364114217ull,
    2557710269ull,
    2767159799ull,
    2993761039ull,
    3238918481ull,
    3504151727ull,
    3791104843ull,
    4101556399ull,
    4294967291ull,
    6442450933ull,
    8589934583ull,
    12884901857ull,
    17179869143ull,
    25769803693ull,
    34359738337ull,
    51539607367ull,
    68719476731ull,
    103079215087ull,
    137438953447ull,
    206158430123ull,
    274877906899ull,
    412316860387ull,
    549755813881ull,
    824633720731ull,
    1099511627689ull,
    1649267441579ull,
    2199023255531ull,
    3298534883309ull,
    4398046511093ull,
    6597069766607ull,
    8796093022151ull,
    13194139533241ull,
    17592186044399ull,
    26388279066581ull,
    35184372088777ull,
    52776558133177ull,
    70368744177643ull,
    105553116266399ull,
    140737488355213ull,
    211106232532861ull,
    281474976710597ull,
    562949953421231ull,
    1125899906842597ull,
    2251799813685119ull,
    4503599627370449ull,
    9007199254740881ull,
    18014398509481951ull,
    36028797018963913ull,
    72057594037927931ull,
    144115188075855859ull,
    288230376151711717ull,
    576460752303423433ull,
    1152921504606846883ull,
    2305843009213693951ull,
    4611686018427387847ull,
    9223372036854775783ull,
    18446744073709551557ull,
};

/** The bucket count for a wish of n buckets; sets the entry count at which the next growth is due. */
size_t nextBucketCount (size_t n, size_t& nextResize) noexcept
{
    if (n < std::size (smallBucketCounts))
    {
        if (n == 0)
            return 1;

        nextResize = static_cast<size_t> (std::floor (static_cast<double> (smallBucketCounts[n])));
        return smallBucketCounts[n];
    }

    const auto* last = std::end (primeBucketCounts) - 1;
    const auto* found = std::lower_bound (std::begin (primeBucketCounts), last, static_cast<uint64_t> (n));

    nextResize = found == last ? std::numeric_limits<size_t>::max()
                               : static_cast<size_t> (std::floor (static_cast<double> (*found)));
    return static_cast<size_t> (*found);
}

/** The bucket count to move to before one more entry goes in, or 0 when the count stays. */
size_t bucketCountForOneMore (size_t bucketCount, size_t numEntries, size_t& nextResize) noexcept
{
    if (numEntries + 1 <= nextResize)
        return 0;

    // A next resize of 0 means no buckets were made yet: start with 11.
    const auto minimumBuckets = static_cast<double> (std::max<size_t> (numEntries + 1, nextResize != 0 ? 0 : 11));

    if (minimumBuckets >= static_cast<double> (bucketCount))
        return nextBucketCount (
            std::max<size_t> (static_cast<size_t> (std::floor (minimumBuckets)) + 1, bucketCount * 2), nextResize);

    nextResize = static_cast<size_t> (std::floor (static_cast<double> (bucketCount)));
    return 0;
}

/** hash % bucketCount, with the common small counts as constants so no division is needed. */
uint32_t bucketOf (size_t hash, size_t bucketCount) noexcept
{
    switch (bucketCount)
    {
        case 2:
            return static_cast<uint32_t> (hash % 2);
        case 3:
            return static_cast<uint32_t> (hash % 3);
        case 5:
            return static_cast<uint32_t> (hash % 5);
        case 7:
            return static_cast<uint32_t> (hash % 7);
        case 11:
            return static_cast<uint32_t> (hash % 11);
        case 13:
            return static_cast<uint32_t> (hash % 13);
        case 23:
            return static_cast<uint32_t> (hash % 23);
        default:
            return static_cast<uint32_t> (hash % bucketCount);
    }
}

//==============================================================================
/** Cuts the storage blocks of documents made in bulk (while a binary form is read, or in a build
    scope) from large chunks, so they are neither allocated nor freed one by one.

    A block knows its chunk by its chunkOffset. A chunk's count is the number of its blocks not yet
    released, plus a reserve while the arena still cuts from it, so large that releases alone never
    bring the count to zero; on moving on, the arena gives back the reserve less the blocks it cut.
    Whoever brings the count to zero frees the chunk (into the spares, or to the heap). Documents
    die on any thread, hence the atomic count. A block is never reused before its chunk is free: a
    document that outgrows its block moves to a new one.
*/
class StorageArena
{
public:
    StorageArena() noexcept = default;
    StorageArena (const StorageArena&) = delete;
    StorageArena& operator= (const StorageArena&) = delete;
    ~StorageArena() { leaveChunk(); }

    /** A block cut from the current chunk, or nullptr for one too large to be cut. */
    void* allocate (size_t bytes)
    {
        if (bytes > maxBlockBytes)
            return nullptr;

        if (static_cast<size_t> (limit - next) < bytes)
            startChunk();

        auto* block = next;
        next += bytes;
        ++blocksCut;
        ASAN_UNPOISON_MEMORY_REGION (block, bytes);
        return block;
    }

    char* chunkStart() const noexcept { return reinterpret_cast<char*> (chunk); }

    /** Stops cutting from the current chunk, which lives on while blocks of it do. */
    void leaveChunk() noexcept
    {
        if (chunk != nullptr)
            drop (chunk, cuttingReserve - blocksCut);

        chunk = nullptr;
        next = limit = nullptr;
    }

    /** Gives back a block of a chunk, freeing the chunk when it was its last. */
    static void release (void* block, size_t bytes, uint32_t chunkOffset) noexcept
    {
        ASAN_POISON_MEMORY_REGION (block, bytes);
        drop (reinterpret_cast<Chunk*> (static_cast<char*> (block) - chunkOffset), 1);
    }

private:
    struct Chunk
    {
        std::atomic<size_t> count;
    };

    static constexpr size_t chunkBytes = 256 * 1024;
    static constexpr size_t maxBlockBytes = chunkBytes / 8;
    static constexpr size_t cuttingReserve = size_t {1} << (8 * sizeof (size_t) - 2);

    static_assert (sizeof (Chunk) % alignof (Node) == 0 && alignof (Storage) <= alignof (Chunk));

    /** Empty chunks kept for arenas to come, so that reading large documents again and again
        does not have the system map fresh pages each time (the heap hands a large free run at its
        end back to the system). Beyond the bound, chunks go back to the heap.
    */
    struct SpareChunks
    {
        std::mutex lock;
        std::vector<void*> chunks;
    };

    static constexpr size_t maxSpareChunks = 256;

    static SpareChunks& spares()
    {
        // Never destroyed: documents may die during static destruction.
        static auto* list = new SpareChunks;
        return *list;
    }

    static void drop (Chunk* chunk, size_t released) noexcept
    {
        if (chunk->count.fetch_sub (released, std::memory_order_acq_rel) != released)
            return;

        chunk->~Chunk();
        ASAN_POISON_MEMORY_REGION (chunk, chunkBytes);

        {
            auto& list = spares();
            const std::lock_guard<std::mutex> guard (list.lock);

            if (list.chunks.size() < maxSpareChunks)
            {
                list.chunks.push_back (chunk);
                return;
            }
        }

        ASAN_UNPOISON_MEMORY_REGION (chunk, chunkBytes);
        ::operator delete (chunk);
    }

    static char* takeChunk()
    {
        {
            auto& list = spares();
            const std::lock_guard<std::mutex> guard (list.lock);

            if (list.chunks.capacity() < maxSpareChunks)
                list.chunks.reserve (maxSpareChunks);

            if (!list.chunks.empty())
            {
                auto* chunk = static_cast<char*> (list.chunks.back());
                list.chunks.pop_back();
                ASAN_UNPOISON_MEMORY_REGION (chunk, chunkBytes);
                return chunk;
            }
        }

        return static_cast<char*> (::operator new (chunkBytes));
    }

    void startChunk()
    {
        auto* memory = takeChunk();
        leaveChunk();
        chunk = new (memory) Chunk {{cuttingReserve}};
        next = memory + sizeof (Chunk);
        limit = memory + chunkBytes;
        blocksCut = 0;
        ASAN_POISON_MEMORY_REGION (next, chunkBytes - sizeof (Chunk));
    }

    Chunk* chunk = nullptr;
    char* next = nullptr;
    char* limit = nullptr;
    size_t blocksCut = 0;
};

/** The arena of this thread, and how many scopes on this thread have it open. */
struct ThreadArena
{
    StorageArena arena;
    unsigned openScopes = 0;
};

thread_local ThreadArena threadArena;

void openArena() noexcept { ++threadArena.openScopes; }

void closeArena() noexcept
{
    if (--threadArena.openScopes == 0)
        threadArena.arena.leaveChunk();
}

/** Makes this thread's new storage blocks come from its arena until the scope ends. */
class ArenaScope
{
public:
    ArenaScope() noexcept { openArena(); }
    ArenaScope (const ArenaScope&) = delete;
    ArenaScope& operator= (const ArenaScope&) = delete;
    ~ArenaScope() { closeArena(); }
};

size_t blockBytes (size_t capacity) noexcept { return sizeof (Storage) + capacity * sizeof (Node); }

Storage* allocateStorage (size_t capacity)
{
    if (capacity > maxEntries)
        throw std::length_error ("SerializedData: too many entries");

    const auto bytes = blockBytes (capacity);

    if (threadArena.openScopes != 0)
    {
        auto& arena = threadArena.arena;

        if (auto* block = arena.allocate (bytes))
        {
            auto* storage = new (block) Storage();
            storage->capacity = static_cast<uint32_t> (capacity);
            storage->chunkOffset = static_cast<uint32_t> (static_cast<char*> (block) - arena.chunkStart());
            return storage;
        }
    }

    auto* storage = new (::operator new (bytes)) Storage();
    storage->capacity = static_cast<uint32_t> (capacity);
    return storage;
}

/** Gives back the block of a storage whose nodes are gone. */
void deallocateStorage (Storage* storage) noexcept
{
    const auto bytes = blockBytes (storage->capacity);
    const auto chunkOffset = storage->chunkOffset;
    storage->~Storage();

    if (chunkOffset != 0)
        StorageArena::release (storage, bytes, chunkOffset);
    else
        ::operator delete (storage);
}

uint32_t* makeRuns (size_t bucketCount)
{
    auto* runs = new uint32_t[bucketCount];
    std::fill_n (runs, bucketCount, endIndex);
    return runs;
}

/** Puts a node that is in no list yet at the front of its bucket's run, or opens a new run at the
    front of the list.
*/
void linkAtRunStart (Storage& storage, uint32_t index) noexcept
{
    auto* nodes = storage.nodes();
    auto& node = nodes[index];

    if (storage.runBefore != nullptr)
    {
        auto& before = storage.runBefore[node.bucket];

        if (before == endIndex)
        {
            node.next = storage.head;

            if (storage.head != endIndex)
                storage.runBefore[nodes[storage.head].bucket] = index;

            storage.head = index;
            before = beforeFirst;
        }
        else if (before == beforeFirst)
        {
            node.next = storage.head;
            storage.head = index;
        }
        else
        {
            node.next = nodes[before].next;
            nodes[before].next = index;
        }

        return;
    }

    auto previous = endIndex;

    for (auto i = storage.head; i != endIndex; previous = i, i = nodes[i].next)
    {
        if (nodes[i].bucket == node.bucket)
        {
            node.next = i;
            (previous == endIndex ? storage.head : nodes[previous].next) = index;
            return;
        }
    }

    node.next = storage.head;
    storage.head = index;
}

/** Archives from this size on are digested on a second thread while they are read. */
constexpr size_t concurrentDigestBytes = size_t {1} << 20;

/** Whether the text is the digest in lowercase hex, as the binary form starts. */
bool matchesHexDigest (const Sha256::Digest& digest, std::string_view text) noexcept
{
    static constexpr char digits[] = "0123456789abcdef";

    for (size_t i = 0; i < digest.size(); ++i)
        if (text[2 * i] != digits[digest[i] >> 4] || text[2 * i + 1] != digits[digest[i] & 15])
            return false;

    return true;
}

/** Writes a large archive while a second thread digests what is written so far; nothing when
    no thread can be had.
*/
std::optional<Sha256::Digest> writeWhileDigesting (ArchiveWriter& writer, const SerializedData& document, char* archive,
                                                   size_t size)
{
    std::atomic<size_t> written {0};
    Sha256::Digest digest {};
    std::optional<std::thread> digester;

    try
    {
        digester.emplace (
            [&written, &digest, archive, size]
            {
                Sha256::Stream stream;
                size_t digested = 0;

                for (;;)
                {
                    const auto ready = written.load (std::memory_order_acquire);
                    const auto wholeBlocks = (ready - digested) / 64 * 64;

                    if (wholeBlocks > 0)
                    {
                        stream.addBlocks (archive + digested, wholeBlocks);
                        digested += wholeBlocks;
                    }
                    else if (ready == size)
                    {
                        break;
                    }
                    else
                    {
                        written.wait (ready, std::memory_order_acquire);
                    }
                }

                digest = stream.finish (archive + digested, size - digested);
            });
    }
    catch (...)
    {
        return std::nullopt;
    }

    ArchiveWriter::Progress progress {archive, archive + ArchiveWriter::Progress::step, written};
    writer.write (archive, document, size, &progress);
    digester->join();
    return digest;
}

} // namespace

/** Reads a list of new documents on a few threads, each its share of whole documents; false,
    with the documents as they were, for a list that does not read the same way as it would on
    one thread (a malformed one, or a thread that could not be had), which is then read as usual.
*/
bool ArchiveReader::readShared (std::vector<SerializedData>& documents)
{
    const auto count = documents.size();

    // Where each document starts, found by passing over them with the checks of reading.
    std::vector<const char*> starts (count + 1);

    try
    {
        ArchiveReader skipper ({next, static_cast<size_t> (end - next)}, depth, false);

        for (size_t i = 0; i < count; ++i)
        {
            starts[i] = skipper.next;
            skipper.skipDocument();
        }

        starts[count] = skipper.next;
    }
    catch (const MalformedArchive&)
    {
        return false;
    }

    const auto bytes = static_cast<size_t> (starts[count] - starts[0]);
    const auto numShares = numSharesFor (count);

    if (bytes < minSharedBytes || numShares < 2)
        return false;

    // Shares of about equal size: share s starts with the first document past s / numShares of the bytes.
    std::vector<size_t> firstOfShare (numShares + 1, count);

    for (size_t share = 0; share < numShares; ++share)
        firstOfShare[share] = static_cast<size_t> (
            std::lower_bound (starts.begin(), starts.end() - 1, starts[0] + share * (bytes / numShares)) - starts.begin());

    const auto read = forEachShare (numShares,
                                    [&] (size_t share)
                                    {
                                        const ArenaScope arena;
                                        const auto* from = starts[firstOfShare[share]];
                                        ArchiveReader reader (
                                            {from, static_cast<size_t> (starts[firstOfShare[share + 1]] - from)}, depth, false);

                                        for (auto i = firstOfShare[share]; i < firstOfShare[share + 1]; ++i)
                                        {
                                            reader.readDocument (documents[i]);

                                            if (reader.next != starts[i + 1])
                                                throw MalformedArchive {};
                                        }
                                    });

    if (!read)
    {
        for (auto& document : documents)
            document = SerializedData();

        return false;
    }

    next = starts[count];
    return true;
}

namespace
{

/** Data that ends early or promises too much: the entries read before it are kept. */
void readArchive (std::string_view archive, SerializedData& document) noexcept
{
    try
    {
        ArenaScope arena;
        ArchiveReader reader (archive);
        reader.readDocument (document);
    }
    catch (...)
    {
    }
}

/** Indexes the runs of the list, for documents past the size where walking pays. */
void indexRuns (Storage& storage)
{
    storage.runBefore = makeRuns (storage.bucketCount);
    const auto* nodes = storage.nodes();
    auto previous = beforeFirst;

    for (auto i = storage.head; i != endIndex; previous = i, i = nodes[i].next)
        if (storage.runBefore[nodes[i].bucket] == endIndex)
            storage.runBefore[nodes[i].bucket] = previous;
}

} // namespace

//==============================================================================
/** Asks for the first entries of the document a few places ahead in a list: walking a list of
    documents would otherwise wait for each one's memory in turn.
*/
void SerializedData::prefetchAhead (const std::vector<SerializedData>& documents, size_t index) noexcept
{
    constexpr size_t distance = 4;
    constexpr size_t lines = 8;

#if defined(__GNUC__) || defined(__clang__)
    if (index + distance < documents.size())
        if (const auto* ahead = documents[index + distance].storage)
            for (size_t line = 0; line < lines; ++line)
                __builtin_prefetch (reinterpret_cast<const char*> (ahead) + 64 * line);
#else
    (void) documents;
    (void) index;
#endif
}

namespace
{

/** Lists of at least this many documents are freed by a few threads, unless within a share. */
#if defined(QUOREL_DECODER_FUZZING)
constexpr size_t minSharedFreeDocuments = minSharedDocuments;
#else
constexpr size_t minSharedFreeDocuments = 4096;
#endif

/** Lists of at least this many documents are freed on the freeing thread. */
constexpr size_t minHandedOverDocuments = 64;

thread_local bool freeingShare = false;

/** Frees the documents of a large list by a few threads, each its share; what a share could not
    free goes with the list as usual.
*/
void freeInShares (std::vector<SerializedData>& documents) noexcept
{
    const auto count = documents.size();
    const auto numShares = numSharesFor (count);

    forEachShare (numShares,
                  [&] (size_t share)
                  {
                      freeingShare = true;

                      for (auto d = count * share / numShares; d < count * (share + 1) / numShares; ++d)
                          documents[d] = SerializedData();

                      freeingShare = false;
                  });
}

/** Frees large lists of documents on a thread of its own, so that whoever drops a large tree does
    not wait for it: loading a session drops the whole document it was read from. The thread runs
    while lists are waiting and ends when there are none.
*/
class ListFreer
{
public:
    static ListFreer& instance()
    {
        // Never destroyed: documents may die during static destruction. Once the process exits,
        // handing over is refused and lists are freed where they are dropped.
        static auto* freer = new ListFreer;
        static const ExitGuard exitGuard;
        return *freer;
    }

    /** Takes the list over; false when it must be freed by the caller. */
    bool takeOver (std::vector<SerializedData>& documents) noexcept
    {
        if (onFreerThread)
            return false;

        try
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (closed)
                return false;

            waiting.push_back (std::move (documents));

            if (!running)
            {
                if (worker.joinable())
                    worker.join();

                running = true;

                try
                {
                    worker = std::thread ([this] { run(); });
                }
                catch (...)
                {
                    running = false;
                    documents = std::move (waiting.back());
                    waiting.pop_back();
                    return false;
                }
            }

            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    void waitUntilDone()
    {
        std::unique_lock<std::mutex> guard (lock);
        done.wait (guard, [this] { return !running; });
    }

private:
    struct ExitGuard
    {
        ~ExitGuard() { instance().close(); }
    };

    void run() noexcept
    {
        onFreerThread = true;
        std::unique_lock<std::mutex> guard (lock);

        while (!waiting.empty())
        {
            auto lists = std::move (waiting);
            waiting.clear();
            guard.unlock();

            for (auto& list : lists)
                freeInShares (list);

            lists.clear();
            guard.lock();
        }

        running = false;
        done.notify_all();
    }

    void close()
    {
        std::unique_lock<std::mutex> guard (lock);
        closed = true;
        done.wait (guard, [this] { return !running; });

        if (worker.joinable())
            worker.join();
    }

    static thread_local bool onFreerThread;

    std::mutex lock;
    std::condition_variable done;
    std::vector<std::vector<SerializedData>> waiting;
    std::thread worker;
    bool running = false;
    bool closed = false;
};

thread_local bool ListFreer::onFreerThread = false;

} // namespace

void SerializedData::finishFreeing() { ListFreer::instance().waitUntilDone(); }

void SerializedData::destroyNodes (Storage& storage) noexcept
{
    auto* nodes = storage.nodes();

    for (uint32_t i = 0; i < storage.size; ++i)
    {
        if (auto* documents = std::get_if<std::vector<SerializedData>> (&nodes[i].entry.second);
            documents != nullptr && !freeingShare)
        {
            if (documents->size() >= minHandedOverDocuments && ListFreer::instance().takeOver (*documents))
                documents->clear();
            else if (documents->size() >= minSharedFreeDocuments)
                freeInShares (*documents);
        }

        nodes[i].~Node();
    }

    storage.size = 0;
}

void SerializedData::freeStorage (Storage* storage) noexcept
{
    if (storage == nullptr)
        return;

    destroyNodes (*storage);
    delete[] storage->runBefore;
    deallocateStorage (storage);
}

//==============================================================================
SerializedData::BuildScope::BuildScope() noexcept { openArena(); }

SerializedData::BuildScope::~BuildScope() { closeArena(); }

//==============================================================================
SerializedData::SerializedData (const SerializedData& other)
{
    if (other.storage == nullptr)
        return;

    const auto& source = *other.storage;
    storage = allocateStorage (source.size);
    storage->head = source.head;
    storage->bucketCount = source.bucketCount;
    storage->nextResize = source.nextResize;

    try
    {
        const auto* from = source.nodes();
        auto* to = storage->nodes();

        for (uint32_t i = 0; i < source.size; ++i)
        {
            new (to + i) Node (from[i]);
            ++storage->size;
        }

        if (source.runBefore != nullptr)
        {
            storage->runBefore = new uint32_t[source.bucketCount];
            std::copy_n (source.runBefore, source.bucketCount, storage->runBefore);
        }
    }
    catch (...)
    {
        release();
        throw;
    }
}

SerializedData& SerializedData::operator= (const SerializedData& other)
{
    if (this != &other)
    {
        SerializedData copy (other);
        *this = std::move (copy);
    }

    return *this;
}

SerializedData& SerializedData::operator= (SerializedData&& other) noexcept
{
    if (this != &other)
    {
        // Taken before the old entries go: the other document may be nested in one of them.
        auto* previous = storage;
        storage = other.storage;
        other.storage = nullptr;
        freeStorage (previous);
    }

    return *this;
}

SerializedData::~SerializedData() { release(); }

void SerializedData::release() noexcept
{
    freeStorage (storage);
    storage = nullptr;
}

void SerializedData::clear() noexcept
{
    // The bucket state stays, as a hash map keeps its buckets when emptied.
    if (storage == nullptr)
        return;

    destroyNodes (*storage);
    storage->head = endIndex;
    delete[] storage->runBefore;
    storage->runBefore = nullptr;
}

void SerializedData::growTo (size_t capacity)
{
    auto& old = *storage;

    if (capacity > maxEntries)
        throw std::length_error ("SerializedData: too many entries");

    auto* grown = allocateStorage (capacity);
    auto* from = old.nodes();
    auto* to = grown->nodes();
    uint32_t moved = 0;

    try
    {
        // Keys are const in an entry, so they are copied (short keys stay in place); values move.
        for (; moved < old.size; ++moved)
            new (to + moved) Node (from[moved].next, from[moved].bucket, from[moved].entry.first,
                                   std::move (from[moved].entry.second));
    }
    catch (...)
    {
        for (uint32_t i = 0; i < moved; ++i)
        {
            from[i].entry.second = std::move (to[i].entry.second);
            to[i].~Node();
        }

        deallocateStorage (grown);
        throw;
    }

    grown->size = old.size;
    grown->head = old.head;
    grown->bucketCount = old.bucketCount;
    grown->nextResize = old.nextResize;
    grown->runBefore = old.runBefore;
    old.runBefore = nullptr;

    freeStorage (storage);
    storage = grown;
}

void SerializedData::relink (size_t bucketCount)
{
    auto& s = *storage;

    if (s.runBefore != nullptr)
    {
        auto* runs = makeRuns (bucketCount);
        delete[] s.runBefore;
        s.runBefore = runs;
    }

    s.bucketCount = bucketCount;

    // Every entry goes in again, in the order the list had, as a hash map rehashes.
    auto* nodes = s.nodes();
    auto i = s.head;
    s.head = endIndex;

    while (i != endIndex)
    {
        const auto next = nodes[i].next;
        nodes[i].bucket = bucketOf (hashKey (nodes[i].entry.first), bucketCount);
        linkAtRunStart (s, i);
        i = next;
    }
}

void SerializedData::rehash (size_t bucketCount)
{
    auto& s = *storage;
    const auto saved = s.nextResize;
    const auto count = nextBucketCount (std::max<size_t> (s.size + 1, bucketCount), s.nextResize);

    if (count != s.bucketCount)
        relink (count);
    else
        s.nextResize = saved;
}

void SerializedData::reserveInitialBuckets()
{
    if (storage == nullptr)
        storage = allocateStorage (initialCapacity);

    // The buckets are made with the first entry (from 8 wished, so 11), after the growth state is
    // reset, as setting the maximum load factor does.
    if (storage->bucketCount < 8)
    {
        storage->nextResize = 0;
        rehash (8);
    }
}

void SerializedData::reserve (size_t numEntries)
{
    if (storage == nullptr)
        storage = allocateStorage (std::min (numEntries, maxReservedCapacity));

    reserveInitialBuckets();
    rehash (numEntries);
    reserveCapacity (std::min (numEntries, maxReservedCapacity));
}

void SerializedData::reserveCapacity (size_t numEntries)
{
    if (numEntries == 0)
        return;

    if (storage == nullptr)
        storage = allocateStorage (numEntries);
    else if (storage->capacity < numEntries)
        growTo (numEntries);
}

template <typename KeyText, typename... ValueArguments>
SerializedData::Node& SerializedData::placeUnlinked (KeyText&& key, size_t hash, ValueArguments&&... value)
{
    // Most entries go in without new buckets, more room or an index of the runs.
    if (const auto& s = *storage;
        size_t {s.size} + 1 > s.nextResize || s.size == s.capacity || s.size >= maxEntries
        || (s.runBefore == nullptr && s.size >= maxWalkedEntries))
        makeRoomForOneMore();

    auto& s = *storage;
    return *new (s.nodes() + s.size) Node (endIndex, bucketOf (hash, s.bucketCount), std::forward<KeyText> (key),
                                           std::forward<ValueArguments> (value)...);
}

void SerializedData::makeRoomForOneMore()
{
    if (storage->size >= maxEntries)
        throw std::length_error ("SerializedData: too many entries");

    if (const auto bucketCount = bucketCountForOneMore (storage->bucketCount, storage->size, storage->nextResize);
        bucketCount != 0)
        relink (bucketCount);

    if (storage->size == storage->capacity)
        growTo (std::max<size_t> (initialCapacity, 2 * static_cast<size_t> (storage->capacity)));

    if (storage->runBefore == nullptr && storage->size >= maxWalkedEntries)
        indexRuns (*storage);
}

/** Stands for the place at the front of the bucket's run, as the place a placed node goes. */
constexpr uint32_t atRunStart = beforeFirst;

/** For reading: the node of a new entry, placed past the last one and not yet linked, or nullptr
    when the key is present; sets where the node goes in the list.
*/
SerializedData::Node* SerializedData::placeAbsent (std::string_view key, size_t hash, uint32_t& linkAfter)
{
    reserveInitialBuckets();
    auto& s = *storage;

    if (s.runBefore != nullptr || s.size >= maxWalkedEntries || size_t {s.size} + 1 > s.nextResize
        || s.size == s.capacity)
    {
        if (findHashed (key, hash) != nullptr)
            return nullptr;

        linkAfter = atRunStart;
        return &placeUnlinked (key, hash);
    }

    // A small document with room: one walk of the list finds the bucket's run, which holds the key
    // if it is present, and the entry the run follows. Without a run, a new one opens the list.
    const auto bucket = bucketOf (hash, s.bucketCount);
    auto* nodes = s.nodes();
    auto previous = endIndex;
    auto i = s.head;

    for (; i != endIndex && nodes[i].bucket != bucket; i = nodes[i].next)
        previous = i;

    if (i == endIndex)
        previous = endIndex;

    for (; i != endIndex && nodes[i].bucket == bucket; i = nodes[i].next)
        if (nodes[i].entry.first == key)
            return nullptr;

    linkAfter = previous;
    return new (nodes + s.size) Node (endIndex, bucket, key);
}

/** Adds the node placed past the last entry to the entries, after the entry given (endIndex for
    the front) or at the front of its bucket's run.
*/
void SerializedData::linkPlaced (uint32_t after) noexcept
{
    const auto index = storage->size++;

    if (after == atRunStart)
    {
        linkAtRunStart (*storage, index);
        return;
    }

    auto* nodes = storage->nodes();
    auto& link = after == endIndex ? storage->head : nodes[after].next;
    nodes[index].next = link;
    link = index;
}

/** Destroys the node placed past the last entry. */
void SerializedData::dropPlaced() noexcept { storage->nodes()[storage->size].~Node(); }

SerializedData::Value& SerializedData::insertAbsent (std::string&& key, size_t hash, Value&& value)
{
    auto& node = placeUnlinked (std::move (key), hash, std::move (value));
    linkPlaced (atRunStart);
    return node.entry.second;
}

/** Sets up an empty document for this many entries as clear and reserve would. */
void SerializedData::startReading (size_t numEntries)
{
    if (storage != nullptr)
    {
        clear();
        reserve (numEntries);
        return;
    }

    // On a new document, reserve ends in the bucket state of the wish for this many entries.
    storage = allocateStorage (std::min (numEntries, maxReservedCapacity));
    storage->bucketCount = nextBucketCount (std::max<size_t> (numEntries, 1), storage->nextResize);
}

SerializedData::Value* SerializedData::findHashed (std::string_view key, size_t hash) noexcept
{
    if (storage == nullptr)
        return nullptr;

    auto* nodes = storage->nodes();

    const auto bucket = bucketOf (hash, storage->bucketCount);

    if (storage->runBefore == nullptr)
    {
        for (uint32_t i = 0; i < storage->size; ++i)
            if (nodes[i].bucket == bucket && nodes[i].entry.first == key)
                return &nodes[i].entry.second;

        return nullptr;
    }

    const auto before = storage->runBefore[bucket];

    if (before == endIndex)
        return nullptr;

    for (auto i = before == beforeFirst ? storage->head : nodes[before].next;
         i != endIndex && nodes[i].bucket == bucket; i = nodes[i].next)
        if (nodes[i].entry.first == key)
            return &nodes[i].entry.second;

    return nullptr;
}

SerializedData::Value* SerializedData::find (std::string_view key) noexcept
{
    if (storage == nullptr)
        return nullptr;

    if (storage->runBefore != nullptr)
        return findHashed (key, hashKey (key));

    // Few entries: comparing the keys is cheaper than hashing the one looked for.
    auto* nodes = storage->nodes();

    for (uint32_t i = 0; i < storage->size; ++i)
        if (nodes[i].entry.first == key)
            return &nodes[i].entry.second;

    return nullptr;
}

const SerializedData::Value* SerializedData::find (std::string_view key) const noexcept
{
    return const_cast<SerializedData*> (this)->find (key);
}

void SerializedData::set (std::string_view key, Value value) { set (Key (key), std::move (value)); }

void SerializedData::set (const Key& key, Value value)
{
    reserveInitialBuckets();

    if (auto* existing = findHashed (key.text, key.hash))
        *existing = std::move (value);
    else
    {
        placeUnlinked (key.text, key.hash, std::move (value));
        linkPlaced (atRunStart);
    }
}

bool SerializedData::tryEmplace (std::string key, Value value)
{
    const auto hash = hashKey (key);
    return tryEmplaceHashed (std::move (key), hash, std::move (value));
}

bool SerializedData::tryEmplaceHashed (std::string&& key, size_t hash, Value&& value)
{
    reserveInitialBuckets();

    if (findHashed (key, hash) != nullptr)
        return false;

    insertAbsent (std::move (key), hash, std::move (value));
    return true;
}

const SerializedData& SerializedData::orEmpty (const SerializedData* document) noexcept
{
    static const SerializedData empty;
    return document != nullptr ? *document : empty;
}

SerializedData::Value& SerializedData::at (std::string_view key)
{
    if (auto* value = find (key))
        return *value;

    throw std::out_of_range ("SerializedData::at");
}

const SerializedData::Value& SerializedData::at (std::string_view key) const
{
    return const_cast<SerializedData*> (this)->at (key);
}

void SerializedData::merge (SerializedData other)
{
    for (auto& [key, value] : other)
        tryEmplace (key, std::move (value));
}

SerializedData SerializedData::transformed (const std::function<void (SerializedData&)>& function) const
{
    SerializedData copy (*this);

    std::function<void (SerializedData&)> apply = [&] (SerializedData& document)
    {
        function (document);

        for (auto& entry : document)
        {
            if (auto* nested = std::get_if<SerializedData> (&entry.second))
                apply (*nested);
            else if (auto* list = std::get_if<std::vector<SerializedData>> (&entry.second))
                for (auto& item : *list)
                    apply (item);
        }
    };

    apply (copy);
    return copy;
}

bool SerializedData::operator== (const SerializedData& other) const
{
    if (size() != other.size())
        return false;

    for (const auto& [key, value] : *this)
    {
        const auto* found = other.find (key);

        if (found == nullptr || !(*found == value))
            return false;
    }

    return true;
}

//==============================================================================
std::string SerializedData::toBinary() const
{
    // The digest goes in front of the archive; it is filled in once the archive is written.
    ArchiveWriter writer;
    const auto size = writer.archiveSize (*this);
    std::string result (digestLength + size + ArchiveWriter::slackBytes, '\0');
    auto* archive = result.data() + digestLength;
    std::optional<Sha256::Digest> digest;

    if (size >= concurrentDigestBytes && Sha256::usesShaInstructions())
        digest = writeWhileDigesting (writer, *this, archive, size);

    if (!digest.has_value())
    {
        writer.write (archive, *this, size);
        digest = Sha256::digest (archive, size);
    }

    static constexpr char digits[] = "0123456789abcdef";

    for (size_t i = 0; i < digest->size(); ++i)
    {
        result[2 * i] = digits[(*digest)[i] >> 4];
        result[2 * i + 1] = digits[(*digest)[i] & 15];
    }

    result.resize (digestLength + size);

    return result;
}

SerializedData SerializedData::fromBinary (std::string_view bytes)
{
    SerializedData document;

    if (bytes.size() < digestLength)
        return document;

    const auto archive = bytes.substr (digestLength);
    const auto expected = bytes.substr (0, digestLength);

    if (archive.size() >= concurrentDigestBytes)
    {
        // The digest of a large archive takes about as long as reading it, so the two run side by
        // side; what was read is dropped unless the digest matches.
        Sha256::Digest digest {};
        std::optional<std::thread> digester;

        try
        {
            digester.emplace ([&digest, archive] { digest = Sha256::digest (archive.data(), archive.size()); });
        }
        catch (...)
        {
            // No thread to be had: digest first, as for small archives.
        }

        if (digester.has_value())
        {
            readArchive (archive, document);
            digester->join();
            return matchesHexDigest (digest, expected) ? std::move (document) : SerializedData {};
        }
    }

    if (matchesHexDigest (Sha256::digest (archive.data(), archive.size()), expected))
        readArchive (archive, document);

    return document;
}

std::string SerializedData::toJSON() const
{
    std::string result;

    {
        StringWriteBuffer buffer (result);
        std::ostream stream (&buffer);
        cereal::JSONOutputArchive archive (
            stream, cereal::JSONOutputArchive::Options (324, cereal::JSONOutputArchive::Options::IndentChar::space, 0));
        archive (*this);
    }

    return result;
}

std::optional<SerializedData> SerializedData::fromJSON (std::string_view text)
{
    if (text.empty())
        return SerializedData {};

    try
    {
        const auto prepared = prepareJson (text);

        if (!prepared.has_value())
            return std::nullopt;

        MemoryReadBuffer buffer (*prepared);
        std::istream stream (&buffer);
        cereal::JSONInputArchive archive (stream);

        SerializedData document;
        archive (document);
        return document;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

juce::String SerializedData::toBase64 (std::string_view bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

SerializedData SerializedData::fromString (const juce::String& text)
{
    try
    {
        const auto utf8 = text.toStdString();

        if (auto document = fromJSON (utf8))
            return std::move (*document);

        juce::MemoryOutputStream decoded;

        if (!juce::Base64::convertFromBase64 (decoded, text))
            return {};

        auto document =
            fromBinary (std::string_view (static_cast<const char*> (decoded.getData()), decoded.getDataSize()));

        if (document.empty())
            return {};

        return document;
    }
    catch (...)
    {
        return {};
    }
}

} // namespace Quorel::Core::Sequencer
