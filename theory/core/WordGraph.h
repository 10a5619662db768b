#pragma once

#include "theory/core/PagedPool.h"

#include <cstdint>

namespace Quorel::Core::MusicTheory
{
/**
    A minimal acyclic automaton over byte strings, as produced by WordGraphBuilder: equal suffix sub-trees are
    stored once. Transition 0 is the root; the children of a state are consecutive transitions in ascending
    label order, and a transition labelled 0 ends a key and carries its value.

    Only a temporary on the way to a DoubleArray (and its completion guide).
*/
class WordGraph
{
public:
    static constexpr std::uint32_t root() noexcept { return 0; }

    /** Number of transitions, the root included. */
    std::size_t size() const noexcept { return bases.size(); }

    /** First transition of the state that t leads to (0: none). */
    std::uint32_t child (std::uint32_t t) const noexcept { return bases[t] >> 2; }

    /** The next sibling of t, or 0 when t is the last child of its state. */
    std::uint32_t sibling (std::uint32_t t) const noexcept { return (bases[t] & 1) != 0 ? t + 1 : 0; }

    std::uint8_t label (std::uint32_t t) const noexcept { return labels[t]; }
    bool isLeaf (std::uint32_t t) const noexcept { return labels[t] == 0; }

    /** The value of a leaf transition. */
    std::int32_t value (std::uint32_t t) const noexcept { return static_cast<std::int32_t> (bases[t] >> 1); }

    /** True when more than one parent leads to the state starting at t. */
    bool isMerging (std::uint32_t t) const noexcept { return merging[t] != 0; }

    std::size_t getNumStates() const noexcept { return numStates; }
    std::size_t getNumMergedTransitions() const noexcept { return numMergedTransitions; }
    std::size_t getNumMergedStates() const noexcept { return numMergedStates; }
    std::size_t getNumMergingStates() const noexcept { return numMergingStates; }

    /** The integer hash shared by the graph and array builders. */
    static constexpr std::uint32_t hash (std::uint32_t key) noexcept
    {
        key = ~key + (key << 15);
        key ^= key >> 12;
        key += key << 2;
        key ^= key >> 4;
        key *= 2057;
        key ^= key >> 16;
        return key;
    }

private:
    friend class WordGraphBuilder;

    PagedPool<std::uint32_t> bases;
    PagedPool<std::uint8_t> labels;
    PagedPool<std::uint8_t> merging;
    std::size_t numStates = 0, numMergedTransitions = 0, numMergedStates = 0, numMergingStates = 0;
};

} // namespace Quorel::Core::MusicTheory
