#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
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

    Large lists of documents are written, read and freed by a few threads, each its share of the
    list, and freed on a thread of their own once dropped; the documents read from a binary form
    share their memory, as those made in a BuildScope do.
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

    using Entry = std::pair<const std::string, Value>;

    /** 64-bit FNV-1a over the key's bytes. */
    static constexpr size_t hashKey (std::string_view key) noexcept
    {
        uint64_t hash = 0xcbf29ce484222325ull;

        for (auto c : key)
        {
            hash ^= static_cast<unsigned char> (c);
            hash *= 0x100000001b3ull;
        }

        return static_cast<size_t> (hash);
    }

    struct KeyHash
    {
        size_t operator() (std::string_view key) const noexcept { return hashKey (key); }
    };

    /** A key with its hash worked out once (at compile time for a constant), for the keys that
        every note or clip writes.
    */
    struct Key
    {
        constexpr explicit Key (std::string_view keyText) noexcept : text (keyText), hash (hashKey (keyText)) {}

        std::string_view text;
        size_t hash;
    };

    /** How deep documents may nest inside one another before a decoder gives up. */
    static constexpr int maxNestingDepth = 64;

    /** The length of the hex digest that starts the binary form. */
    static constexpr size_t digestLength = 64;

    SerializedData() noexcept = default;
    SerializedData (const SerializedData&);
    SerializedData (SerializedData&& other) noexcept : storage (other.storage) { other.storage = nullptr; }
    SerializedData& operator= (const SerializedData&);
    SerializedData& operator= (SerializedData&&) noexcept;
    ~SerializedData();

    /** Inserts the pair, or overwrites the value when the key is present. */
    void set (std::string_view key, Value value);
    void set (const Key& key, Value value);

    /** Inserts the pair unless the key is present; returns whether it did. */
    bool tryEmplace (std::string key, Value value);

    /** The value stored under the key; throws std::out_of_range when the key is missing. */
    Value& at (std::string_view key);
    const Value& at (std::string_view key) const;

    bool contains (std::string_view key) const { return find (key) != nullptr; }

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

    size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    void clear() noexcept;

    /** Makes room for this many entries, the way a hash map's reserve does: this can change the
        order in which the entries are later visited and written.
    */
    void reserve (size_t numEntries);

    /** Makes room for this many entries without any effect on the order of the entries. */
    void reserveCapacity (size_t numEntries);

    //==============================================================================
    /** The layout of the entries, declared here for the iterators; not for use elsewhere. */
    struct Node;
    struct Storage;

    /** Visits the entries in the order of the binary and JSON forms. */
    template <bool isConst>
    class IteratorType
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<isConst, const Entry*, Entry*>;
        using reference = std::conditional_t<isConst, const Entry&, Entry&>;
        using NodePointer = std::conditional_t<isConst, const Node*, Node*>;

        IteratorType() noexcept = default;
        IteratorType (NodePointer nodesToVisit, uint32_t first) noexcept : nodes (nodesToVisit), index (first) {}

        template <bool otherIsConst, typename = std::enable_if_t<isConst && !otherIsConst>>
        IteratorType (const IteratorType<otherIsConst>& other) noexcept : nodes (other.nodes), index (other.index)
        {
        }

        reference operator*() const noexcept;
        pointer operator->() const noexcept { return &operator*(); }
        IteratorType& operator++() noexcept;

        IteratorType operator++ (int) noexcept
        {
            auto previous = *this;
            ++*this;
            return previous;
        }

        bool operator== (const IteratorType& other) const noexcept { return index == other.index; }
        bool operator!= (const IteratorType& other) const noexcept { return index != other.index; }

    private:
        template <bool>
        friend class IteratorType;

        NodePointer nodes = nullptr;
        uint32_t index = endIndex;
    };

    using iterator = IteratorType<false>;
    using const_iterator = IteratorType<true>;

    const_iterator begin() const noexcept;
    const_iterator end() const noexcept { return {}; }
    iterator begin() noexcept;
    iterator end() noexcept { return {}; }

    bool operator== (const SerializedData& other) const;
    bool operator!= (const SerializedData& other) const { return !operator== (other); }

    //==============================================================================
    /** While one is open on a thread, the documents made on that thread take their storage from
        large blocks shared with one another instead of a heap block each, which makes building
        and freeing a large tree of documents cheaper. A block's memory comes back once every
        document in it is gone, so open one only around building a tree that goes as a whole: a
        document kept meanwhile holds on to its block. Scopes nest; one ends on the thread that
        opened it.
    */
    class BuildScope
    {
    public:
        BuildScope() noexcept;
        ~BuildScope();
        BuildScope (const BuildScope&) = delete;
        BuildScope& operator= (const BuildScope&) = delete;
    };

    /** Large lists of documents are freed on a thread of their own once dropped; this waits
        until every list handed over so far is gone.
    */
    static void finishFreeing();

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

    /** Marks the end of the entry list; no document holds this many entries. */
    static constexpr uint32_t endIndex = 0xffffffffu;

private:
    friend class ArchiveReader;
    friend class ArchiveWriter;

    bool tryEmplaceHashed (std::string&& key, size_t hash, Value&& value);
    Value& insertAbsent (std::string&& key, size_t hash, Value&& value);
    template <typename KeyText, typename... ValueArguments>
    Node& placeUnlinked (KeyText&& key, size_t hash, ValueArguments&&... value);
    void makeRoomForOneMore();
    Node* placeAbsent (std::string_view key, size_t hash, uint32_t& linkAfter);
    void linkPlaced (uint32_t after) noexcept;
    void dropPlaced() noexcept;
    void startReading (size_t numEntries);
    Value* findHashed (std::string_view key, size_t hash) noexcept;
    void reserveInitialBuckets();
    void rehash (size_t bucketCount);
    void relink (size_t bucketCount);
    void growTo (size_t capacity);
    void release() noexcept;
    static void destroyNodes (Storage& storage) noexcept;
    static void freeStorage (Storage* storage) noexcept;
    static void prefetchAhead (const std::vector<SerializedData>& documents, size_t index) noexcept;

    // The entries live in one block, in the order they were added. They are visited in the order
    // of a chained hash map with prime bucket counts (each entry goes to the front of its bucket's
    // run, a new run to the front of the list), since that is the order the stored binary forms
    // have always had; the bucket counts follow the same growth policy.
    Storage* storage = nullptr;
};

//==============================================================================
struct SerializedData::Node
{
    template <typename Key, typename... ValueArguments>
    Node (uint32_t nextIndex, uint32_t bucketIndex, Key&& key, ValueArguments&&... value) :
        entry (std::piecewise_construct,
               std::forward_as_tuple (std::forward<Key> (key)),
               std::forward_as_tuple (std::forward<ValueArguments> (value)...)),
        next (nextIndex),
        bucket (bucketIndex)
    {
    }

    // The key's hash is not kept: only a change of bucket count needs it again.
    Entry entry;
    uint32_t next;
    uint32_t bucket;
};

struct SerializedData::Storage
{
    uint32_t size = 0;
    uint32_t capacity = 0;
    uint32_t head = endIndex;

    /** Where the block lies in the arena chunk it was cut from; 0 for a heap block of its own. */
    uint32_t chunkOffset = 0;

    /** The bucket state of the map whose visiting order the entries follow. */
    size_t bucketCount = 1;
    size_t nextResize = 0;

    /** For larger documents: per bucket, the entry before the bucket's run (or beforeFirst). */
    uint32_t* runBefore = nullptr;

    Node* nodes() noexcept { return reinterpret_cast<Node*> (this + 1); }
    const Node* nodes() const noexcept { return reinterpret_cast<const Node*> (this + 1); }
};

template <bool isConst>
typename SerializedData::IteratorType<isConst>::reference
SerializedData::IteratorType<isConst>::operator*() const noexcept
{
    return nodes[index].entry;
}

template <bool isConst>
SerializedData::IteratorType<isConst>& SerializedData::IteratorType<isConst>::operator++() noexcept
{
    index = nodes[index].next;
    return *this;
}

inline size_t SerializedData::size() const noexcept { return storage != nullptr ? storage->size : 0; }

inline SerializedData::const_iterator SerializedData::begin() const noexcept
{
    return storage != nullptr ? const_iterator (storage->nodes(), storage->head) : const_iterator();
}

inline SerializedData::iterator SerializedData::begin() noexcept
{
    return storage != nullptr ? iterator (storage->nodes(), storage->head) : iterator();
}

} // namespace Quorel::Core::Sequencer
