/*
 * Turns a SerializedData tree into JSON text and back through cereal. Small writer and reader
 * structs borrow a document, list, entry or value by reference and give cereal the layout: a
 * document is an array of entries, each with a key and a value, and a value holds its alternative
 * index and its data. The two sets mirror each other and recurse from a value into the documents
 * nested in it. Writing checks the nesting before any text is made; reading limits the brackets
 * before parsing, then checks the depth of each document as it loads.
 */
#include "sequencer/document/JsonArchive.h"

#include "sequencer/document/JsonInputGuard.h"
#include "sequencer/document/UuidText.h"
#include "theory/content/Utf8Text.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <sstream>

namespace Quorel::Core::Sequencer
{
namespace
{

using Value = SerializedData::Value;

/** Thrown for text nested too deep or an alternative that does not exist. */
struct MalformedDocument
{
};

/** The payload of alternative 0: an empty object. */
struct EmptyPayload
{
    template <class Archive>
    void serialize (Archive&)
    {
    }
};

/** An identifier's payload: an object whose one member is its text. */
struct UuidPayload
{
    std::string text;

    template <class Archive>
    void serialize (Archive& ar)
    {
        // Passed without a name, so cereal gives the member its automatic one; naming it would
        // change the stored format.
        ar (text);
    }
};

//==============================================================================
// Writing.

/** Whether the document, at this depth, and every document in it nest no deeper than a reader
    accepts.
*/
bool nestsWithinLimit (const SerializedData& document, int depth)
{
    // The outermost document is at depth 1, so 64 levels pass and a 65th fails, the same limit
    // DocumentReader applies.
    if (depth > SerializedData::maxNestingDepth)
        return false;

    for (const auto& [key, value] : document)
    {
        if (const auto* nested = std::get_if<SerializedData> (&value);
            nested != nullptr && !nestsWithinLimit (*nested, depth + 1))
            return false;

        if (const auto* list = std::get_if<std::vector<SerializedData>> (&value))
            for (const auto& item : *list)
                if (!nestsWithinLimit (item, depth + 1))
                    return false;
    }

    return true;
}

struct DocumentWriter
{
    const SerializedData& document;

    // Defined further down because documents, entries and values contain one another, and the body
    // needs EntryWriter.
    template <class Archive>
    void save (Archive& ar) const;
};

struct ListWriter
{
    const std::vector<SerializedData>& documents;

    template <class Archive>
    void save (Archive& ar) const
    {
        // The size tag makes cereal write a JSON array; the count itself does not appear in the
        // text.
        ar (cereal::make_size_tag (static_cast<cereal::size_type> (documents.size())));

        for (const auto& document : documents)
            ar (DocumentWriter {document});
    }
};

struct ValueWriter
{
    const Value& value;

    template <class Archive>
    void save (Archive& ar) const
    {
        // The names and the index are part of the stored format: the reader picks the type from
        // the index, then asks for the data by name.
        ar (cereal::make_nvp ("index", static_cast<int32_t> (value.index())));

        std::visit (
            [&] (const auto& payload)
            {
                using T = std::decay_t<decltype (payload)>;

                if constexpr (std::is_same_v<T, std::monostate>)
                    ar (cereal::make_nvp ("data", EmptyPayload {}));
                else if constexpr (std::is_same_v<T, juce::Uuid>)
                    ar (cereal::make_nvp ("data", UuidPayload {UuidText::toText (payload)}));
                else if constexpr (std::is_same_v<T, SerializedData>)
                    ar (cereal::make_nvp ("data", DocumentWriter {payload}));
                else if constexpr (std::is_same_v<T, std::vector<SerializedData>>)
                    ar (cereal::make_nvp ("data", ListWriter {payload}));
                else
                    ar (cereal::make_nvp ("data", payload));
            },
            value);
    }
};

struct EntryWriter
{
    const SerializedData::Entry& entry;

    template <class Archive>
    void save (Archive& ar) const
    {
        ar (cereal::make_nvp ("key", entry.first), cereal::make_nvp ("value", ValueWriter {entry.second}));
    }
};

template <class Archive>
void DocumentWriter::save (Archive& ar) const
{
    ar (cereal::make_size_tag (static_cast<cereal::size_type> (document.size())));

    for (const auto& entry : document)
        ar (EntryWriter {entry});
}

//==============================================================================
// Reading, with the same depths.

struct DocumentReader
{
    SerializedData& document;
    int depth;

    void load (cereal::JSONInputArchive& ar);
};

struct ListReader
{
    std::vector<SerializedData>& documents;
    // The level of the documents in the list, already one more than that of the document holding
    // it.
    int depth;

    void load (cereal::JSONInputArchive& ar)
    {
        cereal::size_type count = 0;
        ar (cereal::make_size_tag (count));
        // The count is the length of the parsed array, so it cannot promise more items than the
        // text holds.
        documents.resize (static_cast<size_t> (count));

        for (auto& document : documents)
        {
            DocumentReader reader {document, depth};
            ar (reader);
        }
    }
};

// Loads into a local of the exact type first, so the assignment selects that alternative and the
// value changes only once the load has succeeded.
template <typename T>
void loadPayload (cereal::JSONInputArchive& ar, Value& value)
{
    T payload {};
    ar (cereal::make_nvp ("data", payload));
    value = std::move (payload);
}

struct ValueReader
{
    Value& value;
    int depth;

    void load (cereal::JSONInputArchive& ar)
    {
        int32_t index = -1;
        ar (cereal::make_nvp ("index", index));

        // The cases follow the order of the alternatives in SerializedData::Value; renumbering one
        // would read stored data as another type.
        switch (index)
        {
            case 0:
            {
                EmptyPayload empty;
                // The payload carries nothing, but cereal throws when a named member is missing,
                // so a value without data is refused even here.
                ar (cereal::make_nvp ("data", empty));
                value = std::monostate {};
                return;
            }
            case 1:
                return loadPayload<bool> (ar, value);
            case 2:
                return loadPayload<unsigned char> (ar, value);
            case 3:
                return loadPayload<unsigned int> (ar, value);
            case 4:
                return loadPayload<int> (ar, value);
            case 5:
                return loadPayload<float> (ar, value);
            case 6:
                return loadPayload<double> (ar, value);
            case 7:
            {
                std::string text;
                ar (cereal::make_nvp ("data", text));
                value = Data::Utf8Text::mended (text);
                return;
            }
            case 8:
            {
                // Filled in place inside the variant. A value in a document at depth 64 passes on
                // 65, which DocumentReader::load rejects.
                DocumentReader reader {value.emplace<SerializedData>(), depth + 1};
                ar (cereal::make_nvp ("data", reader));
                return;
            }
            case 9:
            {
                ListReader reader {value.emplace<std::vector<SerializedData>>(), depth + 1};
                ar (cereal::make_nvp ("data", reader));
                return;
            }
            case 10:
                return loadPayload<std::vector<int>> (ar, value);
            case 11:
                return loadPayload<std::vector<unsigned char>> (ar, value);
            case 12:
                return loadPayload<std::vector<unsigned int>> (ar, value);
            case 13:
            {
                UuidPayload payload;
                ar (cereal::make_nvp ("data", payload));
                value = UuidText::fromText (payload.text);
                return;
            }
            case 14:
                return loadPayload<SerializedData::Bytes16> (ar, value);
            default:
                throw MalformedDocument {};
        }
    }
};

struct EntryReader
{
    SerializedData::Entry& entry;
    int depth;

    void load (cereal::JSONInputArchive& ar)
    {
        ValueReader reader {entry.second, depth};
        ar (cereal::make_nvp ("key", entry.first), cereal::make_nvp ("value", reader));
        // Mending works in the key's own buffer, so its length in bytes stays the same.
        Data::Utf8Text::mendInPlace (entry.first.data(), entry.first.size());
    }
};

void DocumentReader::load (cereal::JSONInputArchive& ar)
{
    if (depth > SerializedData::maxNestingDepth)
        throw MalformedDocument {};

    cereal::size_type count = 0;
    ar (cereal::make_size_tag (count));
    std::vector<SerializedData::Entry> entries (static_cast<size_t> (count));

    for (auto& entry : entries)
    {
        EntryReader reader {entry, depth};
        ar (reader);
    }

    // Reached only when every entry has loaded; a failure in one leaves the target document as it
    // was.
    document = SerializedData::fromEntries (std::move (entries));
}

/** The brackets a document at the deepest level may open: its list, an entry, the value and a
    list of documents around it per level, and the brackets of the innermost payloads.
*/
constexpr int maxBrackets = 4 * SerializedData::maxNestingDepth + 4;

} // namespace

std::optional<std::string> JsonArchive::write (const SerializedData& document)
{
    if (!nestsWithinLimit (document, 1))
        return std::nullopt;

    std::ostringstream stream;

    {
        // The archive writes its closing brackets when it is destroyed, so this scope must end
        // before the text is taken. The indent width of 0 keeps nesting from adding leading
        // spaces.
        cereal::JSONOutputArchive archive (
            stream, cereal::JSONOutputArchive::Options (324, cereal::JSONOutputArchive::Options::IndentChar::space, 0));
        archive (DocumentWriter {document});
    }

    return std::move (stream).str();
}

std::optional<SerializedData> JsonArchive::read (std::string_view text) noexcept
{
    if (text.empty())
        return SerializedData {};

    try
    {
        // The archive parses the whole text in its constructor, before DocumentReader can check
        // any depth, so the bracket limit of 4 * 64 + 4 = 260 has to be applied first.
        auto prepared = JsonInputGuard::prepare (text, maxBrackets);

        if (!prepared.has_value())
            return std::nullopt;

        std::istringstream stream (std::move (*prepared));
        cereal::JSONInputArchive archive (stream);

        SerializedData document;
        DocumentReader reader {document, 1};
        archive (reader);
        return document;
    }
    catch (...)
    {
        // Whatever was read so far is dropped, unlike in BinaryArchiveReader, which keeps the
        // entries before a failure. An exception that got past this point would end the program,
        // as the function is noexcept.
        return std::nullopt;
    }
}

} // namespace Quorel::Core::Sequencer
