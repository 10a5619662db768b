#pragma once

#include "theory/core/WordGraph.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    Builds a WordGraph from keys given in strictly ascending byte order. Each key is fixed into the shared
    graph as soon as the next key shows which part of it can no longer grow, so the working set stays the
    length of one key.
*/
class WordGraphBuilder
{
public:
    explicit WordGraphBuilder (std::size_t initialHashTableSize = 256);

    /** Adds a key with a value >= 0. Returns false, changing nothing, when the key sorts before the previous
        one, is empty or contains a zero byte, or the value is negative. A repeated key takes the new value. */
    bool insert (const char* key, std::size_t length, std::int32_t value);
    bool insert (std::string_view key, std::int32_t value) { return insert (key.data(), key.size(), value); }

    /** Moves the finished graph into the target and resets the builder for a new key list. */
    void finish (WordGraph& target);

private:
    struct Unit
    {
        std::uint32_t child = 0; // the value in a terminal unit
        std::uint32_t sibling = 0;
        std::uint8_t label = 0;
        bool isState = false;
        bool hasSibling = false;

        std::uint32_t base() const noexcept;
    };

    void initialise();
    void clear();
    std::uint32_t allocateUnit();
    void freeUnit (std::uint32_t index);
    std::uint32_t allocateTransition();
    void fixUnits (std::uint32_t downTo);
    void expandHashTable();
    std::uint32_t hashTransition (std::uint32_t transition) const;
    std::uint32_t hashUnit (std::uint32_t unit) const;
    std::uint32_t findUnit (std::uint32_t unit, std::uint32_t& slot) const;
    std::uint32_t findEmptySlot (std::uint32_t transition) const;
    bool areEqual (std::uint32_t unit, std::uint32_t transition) const;

    const std::size_t initialHashTableSize;

    PagedPool<Unit> units;
    std::vector<std::uint32_t> recycledUnits;
    std::vector<std::uint32_t> unfixedUnits;
    WordGraph graph;
    std::vector<std::uint32_t> hashTable;
    bool initialised = false;
};

} // namespace Quorel::Core::MusicTheory
