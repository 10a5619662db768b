#pragma once

#include "theory/core/DoubleArray.h"
#include "theory/core/WordGraph.h"

#include <cstdint>
#include <queue>
#include <string>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    Two labels per double-array unit that let a cursor list the keys under a prefix best value first: the
    child with the best value below the unit, and the next sibling in best-value order. A label 0 means
    "none" or "the terminal"; the cursor tells them apart. Read-only once built.
*/
class CompletionGuide
{
public:
    std::uint8_t childLabel (std::uint32_t index) const noexcept { return units[index * 2]; }
    std::uint8_t siblingLabel (std::uint32_t index) const noexcept { return units[index * 2 + 1]; }

    bool empty() const noexcept { return units.empty(); }
    std::size_t size() const noexcept { return units.size() / 2; }

private:
    friend class CompletionGuideBuilder;

    std::vector<std::uint8_t> units;
};

/** Computes a guide from the word graph and the double array built from it, while the graph still exists. */
class CompletionGuideBuilder
{
public:
    CompletionGuideBuilder (const WordGraph& graph, const DoubleArray& array);

    /** False (and an empty guide) when the graph and the array disagree. */
    bool build (CompletionGuide& target);

private:
    struct Link
    {
        std::uint8_t label;
        std::int32_t value;
    };

    bool buildFrom (std::uint32_t graphIndex, std::uint32_t arrayIndex, std::int32_t& bestValue);
    std::uint32_t valueUnit (std::uint32_t index) const noexcept;

    const WordGraph& graph;
    const DoubleArray& array;
    std::vector<std::uint8_t> units;
    std::vector<bool> fixed;
    std::vector<Link> links;
};

/**
    Lists the keys that continue a prefix, in descending order of value; equal values come in the order
    their candidates were found. Each key comes exactly once. A short-lived object of one query.
*/
class CompletionCursor
{
public:
    CompletionCursor (const DoubleArray& array, const CompletionGuide& guide);

    /** Starts at the unit reached by following the prefix from the root. */
    void start (std::uint32_t index, const std::string& prefix);

    /** Moves to the next key; false when none is left. */
    bool next();

    /** The whole current key, prefix included. */
    const std::string& key() const noexcept { return currentKey; }
    std::int32_t value() const noexcept { return lastValue; }

private:
    struct Node
    {
        std::uint32_t index;
        std::uint32_t previous;
        std::uint8_t label;
        bool isQueued;
        bool hasTerminal;
    };

    struct Candidate
    {
        std::uint32_t node;
        std::int32_t value;

        bool operator<(const Candidate& other) const noexcept
        {
            // std::priority_queue pops the greatest: the highest value, then the earliest node
            if (value != other.value)
                return value < other.value;
            return node > other.node;
        }
    };

    std::uint32_t createNode (std::uint32_t index, std::uint32_t previous, std::uint8_t label);
    void markPending (std::uint32_t node);
    std::uint32_t valueUnit (std::uint32_t index) const noexcept;

    const DoubleArray& array;
    const CompletionGuide& guide;
    std::string prefix, currentKey;
    std::int32_t lastValue = -1;
    std::vector<Node> nodes;
    std::vector<std::uint32_t> pending;
    std::priority_queue<Candidate> queue;
};

} // namespace Quorel::Core::MusicTheory
