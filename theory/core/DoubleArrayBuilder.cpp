/*
 * Lays a word graph out as a double array in which a state's children sit at its position XOR
 * their labels. Starting from the root, the builder finds a free position for a state's children,
 * reserves their units and then descends into each child; a shared state that is already placed is
 * linked to instead of being copied. Free units form a circular list whose bookkeeping covers the
 * newest blocks alone, so older blocks are sealed as the array grows and the rest at the end.
 */
#include "theory/core/DoubleArrayBuilder.h"

namespace Quorel::Core::MusicTheory
{
DoubleArrayBuilder::DoubleArrayBuilder (const WordGraph& graphToLayOut) : graph (graphToLayOut) {}

// Returns false when an offset is too large to store; the target and the unused count are then
// left as they were.
bool DoubleArrayBuilder::build (DoubleArray& target, std::size_t* unusedUnitsOut)
{
    units.clear();
    extras.clear();
    firstFreeUnit = 0;
    numUnusedUnits = 0;

    const auto numMerging = graph.getNumMergingStates();
    // Half as many slots again as merging states (10 give 15) leave room for the probing in
    // linkSlot to end.
    linkTable.assign (numMerging + (numMerging >> 1), {0, 0});

    reserveUnit (0);
    // Marking position 0 as used keeps children from being placed there, so 0 can mean failure in
    // arrangeChildren and no link in findLink.
    extra (0).isUsed = true;
    setOffset (0, 1);
    setLabel (0, 0);

    if (graph.size() > 1 && !buildFrom (WordGraph::root(), 0))
        return false;

    // Must run before the units are handed over: an unreserved unit is still zero and would pass
    // for a child with label 0.
    fixAllBlocks();

    target.units = std::move (units);
    units = {};

    if (unusedUnitsOut != nullptr)
        *unusedUnitsOut = numUnusedUnits;

    return true;
}

// Expects graphIndex to own the unit arrayIndex already. A shared state is recognised by its first
// child, which is also the key in the link table.
bool DoubleArrayBuilder::buildFrom (std::uint32_t graphIndex, std::uint32_t arrayIndex)
{
    if (graph.isLeaf (graphIndex))
        return true;

    auto graphChild = graph.child (graphIndex);

    // A shared state whose children are already placed: link to them when the offset can encode it.
    if (graph.isMerging (graphChild))
    {
        if (const auto position = findLink (graphChild); position != 0)
        {
            const auto relative = position ^ arrayIndex;

            if ((relative & upperMask) == 0 || (relative & lowerMask) == 0)
            {
                // arrangeChildren normally sets this flag, but a link bypasses it. The subtree
                // exists already, so nothing below is visited.
                if (graph.isLeaf (graphChild))
                    setHasLeaf (arrayIndex);

                return setOffset (arrayIndex, relative);
            }
        }
    }

    const auto position = arrangeChildren (graphIndex, arrayIndex);
    if (position == 0)
        return false;

    // If an earlier position was too far away to link to, this replaces it with the new copy's
    // position.
    if (graph.isMerging (graphChild))
        insertLink (graphChild, position);

    // Descends only after all siblings are reserved, or a deeper state could take their units. The
    // loop walks the graph because the recursive calls overwrite labels.
    for (; graphChild != 0; graphChild = graph.sibling (graphChild))
        if (!buildFrom (graphChild, position ^ graph.label (graphChild)))
            return false;

    return true;
}

std::uint32_t DoubleArrayBuilder::arrangeChildren (std::uint32_t graphIndex, std::uint32_t arrayIndex)
{
    labels.clear();
    for (auto child = graph.child (graphIndex); child != 0; child = graph.sibling (child))
        labels.push_back (graph.label (child));

    const auto position = findGoodPosition (arrayIndex);
    if (!setOffset (arrayIndex, arrayIndex ^ position))
        return 0;

    auto child = graph.child (graphIndex);
    for (const auto label : labels)
    {
        const auto childIndex = position ^ label;
        // Reserving comes before writing, as it may have to add the block that holds this unit.
        reserveUnit (childIndex);

        if (graph.isLeaf (child))
        {
            // DoubleArray::value reads the unit at the bare position, so a leaf must have label 0.
            setHasLeaf (arrayIndex);
            setValue (childIndex, graph.value (child));
        }
        else
        {
            setLabel (childIndex, label);
        }

        child = graph.sibling (child);
    }

    // Two states with the same position would see each other's children, so it is closed to
    // others.
    extra (position).isUsed = true;
    return position;
}

std::uint32_t DoubleArrayBuilder::findGoodPosition (std::uint32_t arrayIndex)
{
    // Keeping the lower bits of arrayIndex makes them cancel in the XOR, the form setOffset can
    // store over long distances.
    const auto beyondEnd = numUnits() | (arrayIndex & lowerMask);

    if (firstFreeUnit >= numUnits())
        return beyondEnd;

    auto unit = firstFreeUnit;
    do
    {
        // Lines the first label up with a free unit, which is why isGoodPosition checks the labels
        // from the second on.
        const auto position = unit ^ labels.front();
        if (isGoodPosition (arrayIndex, position))
            return position;

        unit = extra (unit).next;
    } while (unit != firstFreeUnit);

    return beyondEnd;
}

bool DoubleArrayBuilder::isGoodPosition (std::uint32_t arrayIndex, std::uint32_t position)
{
    if (extra (position).isUsed)
        return false;

    const auto relative = arrayIndex ^ position;
    if ((relative & lowerMask) != 0 && (relative & upperMask) != 0)
        return false;

    for (std::size_t i = 1; i < labels.size(); ++i)
        if (extra (position ^ labels[i]).isFixed)
            return false;

    return true;
}

void DoubleArrayBuilder::reserveUnit (std::uint32_t index)
{
    if (index >= numUnits())
        expand();

    // The head moves on before the unit is unlinked. A unit that is its own successor was the last
    // free one, and numUnits() then marks the list as empty.
    if (index == firstFreeUnit)
    {
        firstFreeUnit = extra (index).next;
        if (firstFreeUnit == index)
            firstFreeUnit = numUnits();
    }

    extra (extra (index).prev).next = extra (index).next;
    extra (extra (index).next).prev = extra (index).prev;
    extra (index).isFixed = true;
}

void DoubleArrayBuilder::expand()
{
    const auto oldUnits = numUnits();
    const auto oldBlocks = numBlocks();
    const auto newUnits = oldUnits + blockSize;

    // Only the newest blocks keep free-list bookkeeping; the block that drops out is sealed first.
    if (oldBlocks + 1 > numUnfixedBlocks)
        fixBlock (oldBlocks - numUnfixedBlocks);

    units.resize (newUnits, 0);

    if (extras.size() < numUnfixedBlocks)
        extras.emplace_back();
    else
        extras[oldBlocks % numUnfixedBlocks] = ExtraBlock {};

    for (auto i = oldUnits + 1; i < newUnits; ++i)
    {
        extra (i - 1).next = i;
        extra (i).prev = i - 1;
    }

    extra (oldUnits).prev = newUnits - 1;
    extra (newUnits - 1).next = oldUnits;

    // Join the new block's ring with the existing free list (a no-op when there were no free units).
    extra (oldUnits).prev = extra (firstFreeUnit).prev;
    // With no free units, firstFreeUnit equals oldUnits, the first unit of this block, so it is
    // already the right head. Sealing has to precede the resize for that to hold.
    extra (newUnits - 1).next = firstFreeUnit;
    extra (extra (firstFreeUnit).prev).next = oldUnits;
    extra (firstFreeUnit).prev = newUnits - 1;
}

void DoubleArrayBuilder::fixBlock (std::uint32_t block)
{
    const auto begin = block * blockSize;
    const auto end = begin + blockSize;

    // Label every unreserved unit so that it only matches from the one position nobody uses.
    std::uint32_t unusedPosition = 0;
    for (auto i = begin; i != end; ++i)
    {
        if (!extra (i).isUsed)
        {
            unusedPosition = i;
            break;
        }
    }

    for (auto i = begin; i != end; ++i)
    {
        if (!extra (i).isFixed)
        {
            reserveUnit (i);
            // With unusedPosition 5, unit 9 gets label 12; a lookup from position p arrives there
            // with label p ^ 9, which is 12 for p = 5 alone.
            setLabel (i, static_cast<std::uint8_t> (i ^ unusedPosition));
            ++numUnusedUnits;
        }
    }
}

void DoubleArrayBuilder::fixAllBlocks()
{
    // Blocks before these were sealed by expand when their bookkeeping was reused.
    const auto begin = numBlocks() > numUnfixedBlocks ? numBlocks() - numUnfixedBlocks : 0;

    for (auto block = begin; block != numBlocks(); ++block)
        fixBlock (block);
}

bool DoubleArrayBuilder::setOffset (std::uint32_t index, std::uint32_t offset) noexcept
{
    if (offset >= offsetLimit)
        return false;

    auto& unit = units[index];
    // Clears the old offset and extension flag but keeps the value bit, leaf flag and label.
    unit &= DoubleArray::isValueBit | DoubleArray::hasLeafBit | 0xffu;

    if (offset < (1u << 21))
        unit |= offset << 10;
    else
        unit |= (offset << 2) | DoubleArray::extensionBit;

    return true;
}

void DoubleArrayBuilder::setLabel (std::uint32_t index, std::uint8_t label) noexcept
{
    units[index] = (units[index] & ~0xffu) | label;
}

void DoubleArrayBuilder::setValue (std::uint32_t index, std::int32_t value) noexcept
{
    // Overwrites the whole unit. The value must not be negative, since its top bit serves as the
    // flag.
    units[index] = static_cast<std::uint32_t> (value) | DoubleArray::isValueBit;
}

void DoubleArrayBuilder::setHasLeaf (std::uint32_t index) noexcept { units[index] |= DoubleArray::hasLeafBit; }

// Probes linearly to the state's slot or the first empty one. Index 0 marks an empty slot, as it
// also ends child lists and so is no child's index.
std::size_t DoubleArrayBuilder::linkSlot (std::uint32_t graphIndex) const noexcept
{
    auto slot = WordGraph::hash (graphIndex) % linkTable.size();

    while (linkTable[slot].first != 0 && linkTable[slot].first != graphIndex)
        slot = (slot + 1) % linkTable.size();

    return slot;
}

std::uint32_t DoubleArrayBuilder::findLink (std::uint32_t graphIndex) const noexcept
{
    return linkTable.empty() ? 0 : linkTable[linkSlot (graphIndex)].second;
}

void DoubleArrayBuilder::insertLink (std::uint32_t graphIndex, std::uint32_t position)
{
    if (!linkTable.empty())
        linkTable[linkSlot (graphIndex)] = {graphIndex, position};
}

} // namespace Quorel::Core::MusicTheory
