/*
 * Builds a WordGraph from keys inserted in ascending byte order, merging equal suffixes as it
 * goes. Only the path of the latest key stays open, as units on the unfixedUnits stack. When a new
 * key branches off, fixUnits closes the finished branch from the bottom up and looks each sibling
 * group up in hashTable, so that an equal group already in the graph is reused. finish closes the
 * rest, hands the graph over and resets the builder for another run.
 */
#include "theory/core/WordGraphBuilder.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
// Packs the unit as WordGraph reads it back. A leaf keeps its value in child and has no state bit,
// so value 5 with a sibling gives 11; an inner unit with child 5 that starts a state and has no
// sibling gives 22.
std::uint32_t WordGraphBuilder::Unit::base() const noexcept
{
    if (label == 0)
        return (child << 1) | (hasSibling ? 1u : 0u);

    return (child << 2) | (isState ? 2u : 0u) | (hasSibling ? 1u : 0u);
}

WordGraphBuilder::WordGraphBuilder (std::size_t initialSize) :
    initialHashTableSize (std::max<std::size_t> (initialSize, 1))
{
}

void WordGraphBuilder::initialise()
{
    hashTable.assign (initialHashTableSize, 0);

    // Unit 0 and transition 0 belong to the root, which frees index 0 to mean "none" in child
    // links, sibling links and hash slots.
    allocateUnit();
    allocateTransition();
    // Must not be 0, or base() would pack the root as a leaf.
    units[0].label = 0xff;
    unfixedUnits.push_back (0);
    initialised = true;
}

void WordGraphBuilder::clear()
{
    units.clear();
    recycledUnits.clear();
    unfixedUnits.clear();
    graph = WordGraph();
    hashTable.clear();
    initialised = false;
}

std::uint32_t WordGraphBuilder::allocateUnit()
{
    if (!recycledUnits.empty())
    {
        const auto index = recycledUnits.back();
        recycledUnits.pop_back();
        // A recycled unit still holds its old links and flags.
        units[index] = Unit {};
        return index;
    }

    return static_cast<std::uint32_t> (units.allocate());
}

void WordGraphBuilder::freeUnit (std::uint32_t index) { recycledUnits.push_back (index); }

std::uint32_t WordGraphBuilder::allocateTransition()
{
    graph.labels.allocate();
    graph.merging.allocate();
    return static_cast<std::uint32_t> (graph.bases.allocate());
}

bool WordGraphBuilder::insert (const char* key, std::size_t length, std::int32_t value)
{
    // Label 0 is reserved for the end of a key, so a zero byte inside one would be taken for a
    // leaf.
    if (value < 0 || length == 0 || key == nullptr || std::find (key, key + length, '\0') != key + length)
        return false;

    if (!initialised)
        initialise();

    // Bytes compare as unsigned, and the position just past the end reads as 0. A key therefore
    // sorts before its own extensions: "C" must come before "C7".
    const auto labelAt = [key, length] (std::size_t position) -> std::uint8_t
    { return position < length ? static_cast<std::uint8_t> (key[position]) : 0; };

    // Walk the path of the previous key as far as this key shares it.
    std::uint32_t index = 0;
    std::size_t position = 0;

    for (; position <= length; ++position)
    {
        const auto childIndex = units[index].child;
        if (childIndex == 0)
            break;

        const auto keyLabel = labelAt (position);
        const auto unitLabel = units[childIndex].label;

        // Out of order: the smaller label's place has already been passed. No unit has been
        // changed yet, so the builder can go on with other keys.
        if (keyLabel < unitLabel)
            return false;

        if (keyLabel > unitLabel)
        {
            // Nothing can be added below the previous key's branch any more: fix it into the graph.
            units[childIndex].hasSibling = true;
            fixUnits (childIndex);
            break;
        }

        index = childIndex;
    }

    if (position > length)
    {
        units[index].child = static_cast<std::uint32_t> (value); // the same key again: the last value wins
        return true;
    }

    // Runs through position == length, so the last unit created is the leaf with label 0.
    for (; position <= length; ++position)
    {
        const auto childIndex = allocateUnit();
        auto& parent = units[index];
        auto& unit = units[childIndex];

        // Read before parent.child is overwritten below: only the first child of a parent starts a
        // state. The older siblings stay chained behind the new unit.
        unit.isState = parent.child == 0;
        unit.sibling = parent.child;
        unit.label = labelAt (position);
        parent.child = childIndex;
        unfixedUnits.push_back (childIndex);
        index = childIndex;
    }

    units[index].child = static_cast<std::uint32_t> (value);
    return true;
}

// Closes the units above downTo on the stack, deepest first. Each one popped heads a complete
// sibling group whose children are already in the graph. downTo itself is popped too, but its unit
// stays in use, since its own group may still grow.
void WordGraphBuilder::fixUnits (std::uint32_t downTo)
{
    while (unfixedUnits.back() != downTo)
    {
        const auto unfixed = unfixedUnits.back();
        unfixedUnits.pop_back();

        // Growing at three quarters full leaves an empty slot for the probe in findUnit to stop
        // at. It has to happen before the lookup, because slot is only valid for the current table
        // size.
        if (graph.numStates >= hashTable.size() - (hashTable.size() >> 2))
            expandHashTable();

        std::uint32_t numSiblings = 0;
        for (auto i = unfixed; i != 0; i = units[i].sibling)
            ++numSiblings;

        std::uint32_t slot = 0;
        auto matched = findUnit (unfixed, slot);

        if (matched != 0)
        {
            graph.numMergedTransitions += numSiblings;

            if (graph.merging[matched] == 0)
            {
                ++graph.numMergingStates;
                graph.merging[matched] = 1;
            }
        }
        else
        {
            // The new transitions are consecutive, and this keeps the last index. With three at 5,
            // 6 and 7 the loop below fills 7, 6, 5 and leaves transition at 4, so the state starts
            // at 5.
            std::uint32_t transition = 0;
            for (std::uint32_t i = 0; i < numSiblings; ++i)
                transition = allocateTransition();

            // The chain runs newest first; store it oldest first, i.e. in ascending label order.
            for (auto i = unfixed; i != 0; i = units[i].sibling)
            {
                graph.bases[transition] = units[i].base();
                graph.labels[transition] = units[i].label;
                --transition;
            }

            matched = transition + 1;
            hashTable[slot] = matched;
            ++graph.numStates;
        }

        for (auto i = unfixed; i != 0;)
        {
            const auto next = units[i].sibling;
            freeUnit (i);
            i = next;
        }

        // The stack top is now the parent. It needs the final transition index before its own
        // group is hashed, because base() includes the child.
        units[unfixedUnits.back()].child = matched;
    }

    unfixedUnits.pop_back();
}

void WordGraphBuilder::expandHashTable()
{
    hashTable.assign (hashTable.size() * 2, 0);

    // Slots depend on the table size, so every state is hashed again from the graph. Leaves are
    // tested by label because they carry no state bit; label 0 sorts first, so a leaf does start
    // its state.
    for (std::uint32_t t = 1; t < graph.bases.size(); ++t)
        if (graph.labels[t] == 0 || (graph.bases[t] & 2) != 0) // first transition of a fixed state
            hashTable[findEmptySlot (t)] = t;
}

std::uint32_t WordGraphBuilder::hashTransition (std::uint32_t transition) const
{
    std::uint32_t result = 0;

    for (auto t = transition; t != 0; ++t)
    {
        const auto base = graph.bases[t];
        // XOR ignores order, so this ascending walk gives the same hash as hashUnit, which walks
        // the same group newest first.
        result ^= WordGraph::hash ((static_cast<std::uint32_t> (graph.labels[t]) << 24) ^ base);

        if ((base & 1) == 0)
            break;
    }

    return result;
}

std::uint32_t WordGraphBuilder::hashUnit (std::uint32_t unit) const
{
    std::uint32_t result = 0;

    for (auto i = unit; i != 0; i = units[i].sibling)
        result ^= WordGraph::hash ((static_cast<std::uint32_t> (units[i].label) << 24) ^ units[i].base());

    return result;
}

// No comparison is needed, as the states in the graph are already distinct.
std::uint32_t WordGraphBuilder::findEmptySlot (std::uint32_t transition) const
{
    auto slot = hashTransition (transition) % hashTable.size();

    while (hashTable[slot] != 0)
        slot = (slot + 1) % hashTable.size();

    return static_cast<std::uint32_t> (slot);
}

std::uint32_t WordGraphBuilder::findUnit (std::uint32_t unit, std::uint32_t& slot) const
{
    auto probe = hashUnit (unit) % hashTable.size();

    for (;; probe = (probe + 1) % hashTable.size())
    {
        const auto transition = hashTable[probe];

        if (transition == 0)
            break;

        if (areEqual (unit, transition))
            return transition;
    }

    // Set only when nothing matched: this is the empty slot where fixUnits enters the new state.
    slot = static_cast<std::uint32_t> (probe);
    return 0;
}

bool WordGraphBuilder::areEqual (std::uint32_t unit, std::uint32_t transition) const
{
    // Same number of siblings first; this leaves transition on the last one of the fixed group.
    for (auto i = units[unit].sibling; i != 0; i = units[i].sibling)
    {
        if ((graph.bases[transition] & 1) == 0)
            return false;

        ++transition;
    }

    if ((graph.bases[transition] & 1) != 0)
        return false;

    // Comparing child indices is enough to compare whole sub-trees, because equal ones below were
    // already merged into one index.
    for (auto i = unit; i != 0; i = units[i].sibling, --transition)
        if (units[i].base() != graph.bases[transition] || units[i].label != graph.labels[transition])
            return false;

    return true;
}

void WordGraphBuilder::finish (WordGraph& target)
{
    if (!initialised)
        initialise();

    // With no keys inserted this only pops the root, and the graph is a single transition without
    // children.
    fixUnits (0);
    graph.bases[0] = units[0].base();
    graph.labels[0] = units[0].label;
    graph.numMergedStates = graph.bases.size() + graph.numMergedTransitions - graph.numStates;

    target = std::move (graph);
    clear();
}

} // namespace Quorel::Core::MusicTheory
