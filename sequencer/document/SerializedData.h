#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** The key/value document in which every persistent object describes itself.

    Entries keep the order they were added in, in a vector searched from the front: documents hold
    a few dozen keys at most. Values are a closed variant; the alternative index is part of both
    archive forms, so the order of the alternatives must never change. The document travels in
    three forms: a binary form (64 lowercase hex digits of the SHA-256 of the binary archive, then
    the archive), the Base64 text of that, and compact JSON.

    The decoders never throw: stored sessions, presets and messages from other instances are
    untrusted, so every count is checked against the bytes left, nesting is capped and any failure
    gives the empty document (or, for fromJSON, no document). The writers refuse a document nested
    deeper than the decoders accept.
*/
class SerializedData
{
public:
    using Bytes16 = std::array<unsigned char, 16>;

    using Value = std::variant<std::monostate,              // 0
                               bool,                        // 1
                               unsigned char,               // 2
                               unsigned int,                // 3
                               int,                         // 4
                               float,                       // 5
                               double,                      // 6
                               std::string,                 // 7
                               SerializedData,              // 8
                               std::vector<SerializedData>, // 9
                               std::vector<int>,            // 10
                               std::vector<unsigned char>,  // 11
                               std::vector<unsigned int>,   // 12
                               juce::Uuid,                  // 13
                               Bytes16>;                    // 14

    /** An entry; its key must not be changed through an iterator. */
    using Entry = std::pair<std::string, Value>;

    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    /** How deep documents may nest, the outermost one counted: deeper ones are neither written
        nor read.
    */
    static constexpr int maxNestingDepth = 64;

    /** The length of the hex digest that starts the binary form. */
    static constexpr size_t digestLength = 64;

    SerializedData() noexcept = default;
    SerializedData (const SerializedData&) = default;
    SerializedData (SerializedData&& other) noexcept : entries (std::exchange (other.entries, {})) {}
    SerializedData& operator= (const SerializedData& other);
    SerializedData& operator= (SerializedData&& other) noexcept;
    ~SerializedData() = default;

    /** Inserts the pair, or overwrites the value when the key is present. */
    void set (std::string_view key, Value value);

    /** A document of these entries in their order; of a repeated key the first one is kept. */
    static SerializedData fromEntries (std::vector<Entry> entries);

    /** Inserts the pair unless the key is present; returns whether it did. */
    bool tryEmplace (std::string key, Value value);

    /** The value stored under the key; throws std::out_of_range when the key is missing. */
    Value& at (std::string_view key);
    const Value& at (std::string_view key) const;

    bool contains (std::string_view key) const noexcept { return find (key) != nullptr; }

    /** The value when the key is present and holds T, else the default; never an error. */
    template <typename T>
    T get (std::string_view key, T defaultValue = T {}) const
    {
        if (const auto* value = getOptional<T> (key))
            return *value;

        return defaultValue;
    }

    /** A pointer to the stored value when the key is present and holds T, else nullptr. */
    template <typename T>
    const T* getOptional (std::string_view key) const
    {
        const auto* value = find (key);
        return value != nullptr ? std::get_if<T> (value) : nullptr;
    }

    template <typename T>
    T* getOptional (std::string_view key)
    {
        auto* value = find (key);
        return value != nullptr ? std::get_if<T> (value) : nullptr;
    }

    /** The document pointed to, or an empty one for nullptr: a conditional expression between
        the two would copy the document.
    */
    static const SerializedData& orEmpty (const SerializedData* document) noexcept;

    /** The value stored under the key, or nullptr. */
    const Value* find (std::string_view key) const noexcept;
    Value* find (std::string_view key) noexcept;

    /** Moves in every entry of the other document whose key is absent here. */
    void merge (SerializedData other);

    /** A copy with the function applied to this document and to every document nested in it,
        directly or inside a list of documents, parents before their children.
    */
    SerializedData transformed (const std::function<void (SerializedData&)>& function) const;

    size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    void clear() noexcept { entries.clear(); }

    /** Makes room for this many entries. */
    void reserveCapacity (size_t numEntries) { entries.reserve (numEntries); }

    /** Visits the entries in the order they were added, which is that of both archive forms. */
    const_iterator begin() const noexcept { return entries.begin(); }
    const_iterator end() const noexcept { return entries.end(); }
    iterator begin() noexcept { return entries.begin(); }
    iterator end() noexcept { return entries.end(); }

    /** Equal entries, whatever their order. */
    bool operator== (const SerializedData& other) const;
    bool operator!= (const SerializedData& other) const { return !operator== (other); }

    //==============================================================================
    /** The binary form: hex digest, then the archive; empty for a document nested deeper than
        maxNestingDepth.
    */
    std::string toBinary() const;

    /** Reads a binary form; empty for short input, a digest mismatch or an unreadable archive
        (then the entries read before the failure are kept).
    */
    static SerializedData fromBinary (std::string_view bytes);

    /** Compact JSON text; empty for a document nested deeper than maxNestingDepth. */
    std::string toJSON() const;

    /** Empty input gives an empty document; text that cannot be read gives no document. */
    static std::optional<SerializedData> fromJSON (std::string_view text);

    /** Base64 text of a byte string (standard alphabet, padded). */
    static juce::String toBase64 (std::string_view bytes);

    /** Reads JSON text, or else Base64 text of a binary form; empty when neither reads. */
    static SerializedData fromString (const juce::String& text);

private:
    std::vector<Entry> entries;
};

} // namespace Quorel::Core::Sequencer
