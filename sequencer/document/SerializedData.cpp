#include "sequencer/document/SerializedData.h"

#include "sequencer/document/BinaryArchiveReader.h"
#include "sequencer/document/BinaryArchiveWriter.h"
#include "sequencer/document/JsonArchive.h"
#include "sequencer/document/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace Quorel::Core::Sequencer
{

static_assert (std::is_nothrow_move_constructible_v<SerializedData::Entry>,
               "entries must move, not copy, when their vector grows");

SerializedData& SerializedData::operator= (const SerializedData& other)
{
    // Copied first: the other document may be nested in one of the entries about to go.
    if (this != &other)
        *this = SerializedData (other);

    return *this;
}

SerializedData& SerializedData::operator= (SerializedData&& other) noexcept
{
    if (this != &other)
    {
        // Taken first, for the same reason.
        auto taken = std::exchange (other.entries, {});
        entries.swap (taken);
    }

    return *this;
}

void SerializedData::set (std::string_view key, Value value)
{
    if (auto* existing = find (key))
        *existing = std::move (value);
    else
        entries.emplace_back (std::string (key), std::move (value));
}

SerializedData SerializedData::fromEntries (std::vector<Entry> entries)
{
    // Read documents hold a few keys, each looked for among those kept before it; a large one
    // (from a crafted file, say) through a set, so that reading it stays linear.
    constexpr size_t maxWalkedEntries = 32;
    std::vector<bool> repeated;

    if (entries.size() > maxWalkedEntries)
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve (entries.size());

        for (const auto& entry : entries)
            repeated.push_back (!seen.insert (entry.first).second);
    }

    SerializedData document;
    auto& kept = document.entries;
    kept = std::move (entries);
    size_t numKept = 0;

    for (size_t i = 0; i < kept.size(); ++i)
    {
        const auto isRepeated = repeated.empty()
                                    ? std::any_of (kept.begin(), kept.begin() + static_cast<std::ptrdiff_t> (numKept),
                                                   [&] (const Entry& entry) { return entry.first == kept[i].first; })
                                    : repeated[i];

        if (!isRepeated && numKept++ != i)
            kept[numKept - 1] = std::move (kept[i]);
    }

    kept.erase (kept.begin() + static_cast<std::ptrdiff_t> (numKept), kept.end());
    return document;
}

bool SerializedData::tryEmplace (std::string key, Value value)
{
    if (contains (key))
        return false;

    entries.emplace_back (std::move (key), std::move (value));
    return true;
}

const SerializedData::Value* SerializedData::find (std::string_view key) const noexcept
{
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;

    return nullptr;
}

SerializedData::Value* SerializedData::find (std::string_view key) noexcept
{
    return const_cast<Value*> (std::as_const (*this).find (key));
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

const SerializedData& SerializedData::orEmpty (const SerializedData* document) noexcept
{
    static const SerializedData empty;
    return document != nullptr ? *document : empty;
}

void SerializedData::merge (SerializedData other)
{
    for (auto& [key, value] : other.entries)
        tryEmplace (std::move (key), std::move (value));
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

    return std::all_of (entries.begin(), entries.end(),
                        [&other] (const Entry& entry)
                        {
                            const auto* found = other.find (entry.first);
                            return found != nullptr && *found == entry.second;
                        });
}

//==============================================================================
std::string SerializedData::toBinary() const
{
    // The digest goes in front of the archive once the archive is written.
    std::string result (digestLength, '\0');

    if (!BinaryArchiveWriter::append (result, *this))
        return {};

    Sha256::writeHex (Sha256::digest (result.data() + digestLength, result.size() - digestLength), result.data());
    return result;
}

SerializedData SerializedData::fromBinary (std::string_view bytes)
{
    SerializedData document;

    try
    {
        if (bytes.size() < digestLength)
            return document;

        const auto archive = bytes.substr (digestLength);

        if (Sha256::hexDigest (archive.data(), archive.size()) == bytes.substr (0, digestLength))
            BinaryArchiveReader::read (archive, document);
    }
    catch (...)
    {
        // Out of memory while digesting: nothing was read.
    }

    return document;
}

std::string SerializedData::toJSON() const { return JsonArchive::write (*this).value_or (std::string()); }

std::optional<SerializedData> SerializedData::fromJSON (std::string_view text) { return JsonArchive::read (text); }

namespace
{
/** Base64 text in groups of four, as the framework writes it, decoded by libcrypto. */
bool decodeBase64 (std::string_view text, std::string& bytes)
{
    if (text.size() % 4 != 0 || text.size() > (size_t) std::numeric_limits<int>::max())
        return false;

    bytes.resize (text.size() / 4 * 3);
    const auto written = EVP_DecodeBlock (reinterpret_cast<unsigned char*> (bytes.data()),
                                          reinterpret_cast<const unsigned char*> (text.data()), (int) text.size());
    if (written < 0)
        return false;

    // The padding characters decode as zero bytes that were never written.
    const auto padding = text.ends_with ("==") ? 2u : text.ends_with ("=") ? 1u : 0u;
    bytes.resize ((size_t) written - std::min ((size_t) written, (size_t) padding));
    return true;
}
} // namespace

juce::String SerializedData::toBase64 (std::string_view bytes)
{
    // The same text as the framework's encoder (standard alphabet, padded, no line breaks),
    // written by libcrypto in blocks; the input is cut into pieces that its int count can hold.
    constexpr size_t maxPiece = (size_t) std::numeric_limits<int>::max() / 4 * 3;
    std::string text;
    text.reserve ((bytes.size() + 2) / 3 * 4 + 1);

    for (size_t start = 0; start < bytes.size(); start += maxPiece)
    {
        const auto piece = std::min (maxPiece, bytes.size() - start);
        const auto offset = text.size();
        text.resize (offset + (piece + 2) / 3 * 4 + 1);
        const auto written =
            EVP_EncodeBlock (reinterpret_cast<unsigned char*> (text.data() + offset),
                             reinterpret_cast<const unsigned char*> (bytes.data() + start), (int) piece);
        text.resize (offset + (size_t) written);
    }

    // Copied as UTF-8 to UTF-8, which is one block copy; other constructors convert character by character.
    return juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()));
}

SerializedData SerializedData::fromString (const juce::String& text)
{
    try
    {
        // Read in place: session texts run to megabytes. A juce::String holds no NUL, so its
        // length is that of the C string.
        const std::string_view utf8 (text.toRawUTF8());

        if (auto document = fromJSON (utf8))
            return std::move (*document);

        std::string decoded;

        if (!decodeBase64 (utf8, decoded))
            return {};

        return fromBinary (decoded);
    }
    catch (...)
    {
        return {};
    }
}

} // namespace Quorel::Core::Sequencer
