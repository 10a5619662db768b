#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** The key/value document in which every persistent object describes itself.

    Values are a closed variant; the alternative index is part of both archive forms, so the order
    of the alternatives must never change. The document travels in three forms: a binary form
    (64 lowercase hex digits of the SHA-256 of a cereal binary archive, then the archive), the
    Base64 text of that, and compact JSON.

    The decoders never throw: stored sessions, presets and messages from other instances are
    untrusted, so every count is checked against the bytes left, nesting is capped and any failure
    gives the empty document (or, for fromJSON, no document).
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

    /** 64-bit FNV-1a over the key's bytes. */
    struct KeyHash
    {
        size_t operator() (const std::string& key) const noexcept;
    };

    using Map = std::unordered_map<std::string, Value, KeyHash>;

    /** How deep documents may nest inside one another before a decoder gives up. */
    static constexpr int maxNestingDepth = 64;

    /** The length of the hex digest that starts the binary form. */
    static constexpr size_t digestLength = 64;

    SerializedData();
    SerializedData (const SerializedData&);
    SerializedData (SerializedData&&) noexcept;
    SerializedData& operator= (const SerializedData&);
    SerializedData& operator= (SerializedData&&) noexcept;
    ~SerializedData();

    /** Inserts the pair, or overwrites the value when the key is present. */
    void set (const std::string& key, Value value);

    /** Inserts the pair unless the key is present; returns whether it did. */
    bool tryEmplace (std::string key, Value value);

    /** The value stored under the key; throws std::out_of_range when the key is missing. */
    Value& at (const std::string& key);
    const Value& at (const std::string& key) const;

    bool contains (const std::string& key) const;

    /** The value when the key is present and holds T, else the default; never an error. */
    template <typename T>
    T get (const std::string& key, T defaultValue = T {}) const
    {
        if (const auto* value = getOptional<T> (key))
            return *value;

        return defaultValue;
    }

    /** A pointer to the stored value when the key is present and holds T, else nullptr. */
    template <typename T>
    const T* getOptional (const std::string& key) const
    {
        auto it = entries.find (key);
        return it != entries.end() ? std::get_if<T> (&it->second) : nullptr;
    }

    template <typename T>
    T* getOptional (const std::string& key)
    {
        auto it = entries.find (key);
        return it != entries.end() ? std::get_if<T> (&it->second) : nullptr;
    }

    /** Moves in every entry of the other document whose key is absent here. */
    void merge (SerializedData other);

    /** A copy with the function applied to this document and to every document nested in it,
        directly or inside a list of documents, parents before their children.
    */
    SerializedData transformed (const std::function<void (SerializedData&)>& function) const;

    size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    void clear() noexcept { entries.clear(); }

    /** Makes room for this many entries without rehashing. */
    void reserve (size_t numEntries);

    Map::const_iterator begin() const noexcept { return entries.begin(); }
    Map::const_iterator end() const noexcept { return entries.end(); }
    Map::iterator begin() noexcept { return entries.begin(); }
    Map::iterator end() noexcept { return entries.end(); }

    bool operator== (const SerializedData& other) const;
    bool operator!= (const SerializedData& other) const { return !operator== (other); }

    //==============================================================================
    /** The binary form: hex digest, then the archive. */
    std::string toBinary() const;

    /** Reads a binary form; empty for short input, a digest mismatch or an unreadable archive
        (then the entries read before the failure are kept).
    */
    static SerializedData fromBinary (std::string_view bytes);

    /** Compact JSON text. */
    std::string toJSON() const;

    /** Empty input gives an empty document; text that cannot be read gives no document. */
    static std::optional<SerializedData> fromJSON (std::string_view text);

    /** Base64 text of a byte string (standard alphabet, padded). */
    static juce::String toBase64 (std::string_view bytes);

    /** Reads JSON text, or else Base64 text of a binary form; empty when neither reads. */
    static SerializedData fromString (const juce::String& text);

private:
    /** The map's buckets when it gets its first entry; the maximum load factor is 1. */
    static constexpr size_t initialBucketCount = 8;

    void reserveInitialBuckets();

    Map entries;
};

} // namespace Quorel::Core::Sequencer
