#include "sequencer/SerializedData.h"

#include "sequencer/Sha256.h"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/json.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <streambuf>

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

    uint64_t remaining() const noexcept { return static_cast<uint64_t> (egptr() - gptr()); }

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

/** What a binary read needs to check its counts; one per decoding thread. */
struct BinaryReadContext
{
    const MemoryReadBuffer* buffer = nullptr;
    int depth = 0;
};

thread_local BinaryReadContext* binaryReadContext = nullptr;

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
juce::Uuid fromText (const std::string& text)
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
// Binary reading with every count checked against the bytes left.

uint64_t bytesLeft() { return binaryReadContext->buffer->remaining(); }

uint64_t readCount (cereal::BinaryInputArchive& ar, uint64_t minimumBytesPerItem)
{
    cereal::size_type count = 0;
    ar (cereal::make_size_tag (count));

    if (count > bytesLeft() / minimumBytesPerItem)
        throw MalformedArchive {};

    return static_cast<uint64_t> (count);
}

std::string readString (cereal::BinaryInputArchive& ar)
{
    const auto length = readCount (ar, 1);
    std::string text (static_cast<size_t> (length), '\0');
    ar (cereal::binary_data (text.data(), static_cast<size_t> (length)));
    return text;
}

template <typename T>
std::vector<T> readArithmeticVector (cereal::BinaryInputArchive& ar)
{
    const auto count = readCount (ar, sizeof (T));
    std::vector<T> values (static_cast<size_t> (count));
    ar (cereal::binary_data (values.data(), static_cast<size_t> (count) * sizeof (T)));
    return values;
}

void readDocument (cereal::BinaryInputArchive& ar, SerializedData& document);

SerializedData::Value readValue (cereal::BinaryInputArchive& ar, int32_t index)
{
    switch (index)
    {
        case 0:
            return std::monostate {};
        case 1:
        {
            // Read as a byte: any value but 0 or 1 in a bool would be undefined.
            unsigned char v;
            ar (v);
            return v != 0;
        }
        case 2:
        {
            unsigned char v;
            ar (v);
            return v;
        }
        case 3:
        {
            unsigned int v;
            ar (v);
            return v;
        }
        case 4:
        {
            int v;
            ar (v);
            return v;
        }
        case 5:
        {
            float v;
            ar (v);
            return v;
        }
        case 6:
        {
            double v;
            ar (v);
            return v;
        }
        case 7:
            return readString (ar);
        case 8:
        {
            SerializedData nested;
            readDocument (ar, nested);
            return nested;
        }
        case 9:
        {
            // Each document holds at least its own 8-byte entry count.
            const auto count = readCount (ar, sizeof (cereal::size_type));
            std::vector<SerializedData> documents (static_cast<size_t> (count));

            for (auto& document : documents)
                readDocument (ar, document);

            return documents;
        }
        case 10:
            return readArithmeticVector<int> (ar);
        case 11:
            return readArithmeticVector<unsigned char> (ar);
        case 12:
            return readArithmeticVector<unsigned int> (ar);
        case 13:
            return fromText (readString (ar));
        case 14:
        {
            SerializedData::Bytes16 bytes;
            ar (cereal::binary_data (bytes.data(), bytes.size()));
            return bytes;
        }
        default:
            break;
    }

    throw MalformedArchive {};
}

/** Fills the document entry by entry, so a failure keeps what was read before it. */
void readDocument (cereal::BinaryInputArchive& ar, SerializedData& document)
{
    auto& context = *binaryReadContext;

    if (++context.depth > SerializedData::maxNestingDepth)
        throw MalformedArchive {};

    document.clear();

    // An entry is at least its key length and its alternative index.
    const auto count = readCount (ar, sizeof (cereal::size_type) + sizeof (int32_t));
    document.reserve (static_cast<size_t> (count));

    for (uint64_t i = 0; i < count; ++i)
    {
        auto key = readString (ar);
        int32_t index = 0;
        ar (index);
        auto value = readValue (ar, index);

        // The first occurrence of a key wins.
        document.tryEmplace (std::move (key), std::move (value));
    }

    --context.depth;
}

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
// cereal finds these by argument-dependent lookup.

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

void load (cereal::BinaryInputArchive& ar, SerializedData& document) { readDocument (ar, document); }

//==============================================================================
size_t SerializedData::KeyHash::operator() (const std::string& key) const noexcept
{
    uint64_t hash = 0xcbf29ce484222325ull;

    for (auto c : key)
    {
        hash ^= static_cast<unsigned char> (c);
        hash *= 0x100000001b3ull;
    }

    return static_cast<size_t> (hash);
}

SerializedData::SerializedData() = default;

SerializedData::SerializedData (const SerializedData&) = default;

SerializedData::SerializedData (SerializedData&& other) noexcept : entries (std::move (other.entries))
{
    other.entries.clear();
}

SerializedData& SerializedData::operator= (const SerializedData&) = default;

SerializedData& SerializedData::operator= (SerializedData&& other) noexcept
{
    if (this != &other)
    {
        entries = std::move (other.entries);
        other.entries.clear();
    }

    return *this;
}

SerializedData::~SerializedData() = default;

void SerializedData::reserve (size_t numEntries)
{
    reserveInitialBuckets();
    entries.reserve (numEntries);
}

void SerializedData::reserveInitialBuckets()
{
    // Buckets are made with the first entry, so empty documents (and temporaries) cost nothing.
    if (entries.bucket_count() < initialBucketCount)
    {
        entries.max_load_factor (1.0f);
        entries.rehash (initialBucketCount);
    }
}

void SerializedData::set (const std::string& key, Value value)
{
    reserveInitialBuckets();
    entries.insert_or_assign (key, std::move (value));
}

bool SerializedData::tryEmplace (std::string key, Value value)
{
    reserveInitialBuckets();
    return entries.try_emplace (std::move (key), std::move (value)).second;
}

SerializedData::Value& SerializedData::at (const std::string& key) { return entries.at (key); }

const SerializedData::Value& SerializedData::at (const std::string& key) const { return entries.at (key); }

bool SerializedData::contains (const std::string& key) const { return entries.find (key) != entries.end(); }

void SerializedData::merge (SerializedData other)
{
    for (auto& [key, value] : other.entries)
        tryEmplace (key, std::move (value));
}

SerializedData SerializedData::transformed (const std::function<void (SerializedData&)>& function) const
{
    SerializedData copy (*this);

    std::function<void (SerializedData&)> apply = [&] (SerializedData& document)
    {
        function (document);

        for (auto& entry : document.entries)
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

bool SerializedData::operator== (const SerializedData& other) const { return entries == other.entries; }

//==============================================================================
std::string SerializedData::toBinary() const
{
    // The digest goes in front of the archive; it is filled in once the archive is written.
    std::string result (digestLength, '0');

    {
        StringWriteBuffer buffer (result);
        std::ostream stream (&buffer);
        cereal::BinaryOutputArchive archive (stream);
        archive (*this);
    }

    const auto digest = Sha256::hexDigest (result.data() + digestLength, result.size() - digestLength);
    std::copy_n (digest.begin(), digestLength, result.begin());
    return result;
}

SerializedData SerializedData::fromBinary (std::string_view bytes)
{
    SerializedData document;

    if (bytes.size() < digestLength)
        return document;

    try
    {
        const auto archiveBytes = bytes.substr (digestLength);
        const auto digest = Sha256::hexDigest (archiveBytes.data(), archiveBytes.size());

        if (std::string_view (digest) != bytes.substr (0, digestLength))
            return document;

        MemoryReadBuffer buffer (archiveBytes);
        std::istream stream (&buffer);
        cereal::BinaryInputArchive archive (stream);

        BinaryReadContext context {&buffer, 0};
        const auto* previous = binaryReadContext;
        binaryReadContext = &context;

        try
        {
            readDocument (archive, document);
        }
        catch (...)
        {
            binaryReadContext = const_cast<BinaryReadContext*> (previous);
            throw;
        }

        binaryReadContext = const_cast<BinaryReadContext*> (previous);
    }
    catch (...)
    {
        // Data that ends early or promises too much: keep what was read before it.
    }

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
