/*
 * Ranks the branches of a word graph by their best value, then uses that ranking to list the keys
 * under a prefix, best first. The builder walks graph and double array together, children before
 * parents, and stores for each array unit its best child and its next-best sibling. The cursor
 * must be started before it is advanced; each advance turns the branches left open by the last key
 * into candidates, and a priority queue picks the greatest. Both classes hold references to the
 * array, which must outlive them.
 */
#include "theory/content/CompletionGuide.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
CompletionGuideBuilder::CompletionGuideBuilder (const WordGraph& graphToUse, const DoubleArray& arrayToUse) :
    graph (graphToUse), array (arrayToUse)
{
}

// XORing a unit's offset into its index gives the unit that holds the value of the key ending
// there. The terminal's sibling label is stored at that unit too.
std::uint32_t CompletionGuideBuilder::valueUnit (std::uint32_t index) const noexcept
{
    return index ^ DoubleArray::offset (array.getUnits()[index]);
}

bool CompletionGuideBuilder::build (CompletionGuide& target)
{
    // Cleared before any work, so a failed build leaves the target empty.
    target.units.clear();
    units.assign (array.size() * 2, 0);
    fixed.assign (array.size(), false);
    links.clear();

    if (graph.size() > 1 && !array.empty())
    {
        std::int32_t best = 0;

        if (!buildFrom (WordGraph::root(), DoubleArray::root(), best))
            return false;
    }

    target.units = std::move (units);
    return true;
}

bool CompletionGuideBuilder::buildFrom (std::uint32_t graphIndex, std::uint32_t arrayIndex, std::int32_t& bestValue)
{
    if (fixed[arrayIndex])
    {
        // Shared suffix: already ranked; its best value is at the end of the chain of first children.
        auto index = arrayIndex;
        for (auto label = units[index * 2]; label != 0; label = units[index * 2])
            if (!array.follow (label, index))
                return false;

        if (!array.hasValue (index))
            return false;

        bestValue = array.value (index);
        return true;
    }

    fixed[arrayIndex] = true;
    // All recursion levels share links as a stack, and this call owns the entries from firstLink
    // on. An index is kept because nested calls may reallocate the vector.
    const auto firstLink = links.size();

    for (auto t = graph.child (graphIndex); t != 0; t = graph.sibling (t))
    {
        const auto label = graph.label (t);

        if (label == 0)
        {
            if (!array.hasValue (arrayIndex))
                return false;
            links.push_back ({0, array.value (arrayIndex)});
        }
        else
        {
            auto child = arrayIndex;
            std::int32_t childBest = 0;

            if (!array.follow (label, child) || !buildFrom (t, child, childBest))
                return false;

            links.push_back ({label, childBest});
        }
    }

    // A node with neither a terminal nor a child cannot be ranked.
    if (links.size() == firstLink)
        return false;

    // Equal values are ordered by label, so a terminal, label 0, comes before its equals.
    std::stable_sort (links.begin() + (std::ptrdiff_t) firstLink, links.end(),
                      [] (const Link& a, const Link& b)
                      {
                          if (a.value != b.value)
                              return a.value > b.value;
                          return a.label < b.label;
                      });

    units[arrayIndex * 2] = links[firstLink].label;

    // Each link's label is stored as the sibling of the link before it. For a (9), terminal (5), b
    // (3), the best child is a, the sibling of a is 0, and the sibling at the value unit is b. The
    // last link keeps sibling 0.
    for (auto i = firstLink + 1; i < links.size(); ++i)
    {
        const auto previousLabel = links[i - 1].label;
        auto previousUnit = arrayIndex;

        if (previousLabel == 0)
            previousUnit = valueUnit (arrayIndex);
        else if (!array.follow (previousLabel, previousUnit))
            return false;

        units[previousUnit * 2 + 1] = links[i].label;
    }

    bestValue = links[firstLink].value;
    // Drops this call's links, so the caller's own entries are contiguous again when it sorts
    // them.
    links.resize (firstLink);
    return true;
}

CompletionCursor::CompletionCursor (const DoubleArray& arrayToUse, const CompletionGuide& guideToUse) :
    array (arrayToUse), guide (guideToUse)
{
}

std::uint32_t CompletionCursor::valueUnit (std::uint32_t index) const noexcept
{
    return index ^ DoubleArray::offset (array.getUnits()[index]);
}

void CompletionCursor::start (std::uint32_t index, const std::string& prefixToUse)
{
    prefix = prefixToUse;
    currentKey = prefix;
    lastValue = -1;
    nodes.clear();
    pending.clear();
    queue = {};

    if (guide.empty() || index >= array.size())
        return;

    // The label 'X' is a placeholder: being nonzero, it lets the descent in next() begin, and it
    // never reaches a key, because path walks stop at node 0.
    nodes.push_back ({index, 0, static_cast<std::uint8_t> ('X'), false, array.hasValue (index)});
    markPending (0);
}

std::uint32_t CompletionCursor::createNode (std::uint32_t index, std::uint32_t previous, std::uint8_t label)
{
    nodes.push_back ({index, previous, label, false, label != 0 && array.hasValue (index)});
    return static_cast<std::uint32_t> (nodes.size() - 1);
}

// A node is queued at most once per query, so its next sibling is opened only once and no key
// repeats.
void CompletionCursor::markPending (std::uint32_t node)
{
    if (nodes[node].isQueued)
        return;

    nodes[node].isQueued = true;
    pending.push_back (node);
}

// With prefix "c" and keys "ca" (9), "cb" (8) and "cab" (7), the first call descends to "ca". The
// second opens the siblings along that path, queues 7 and 8, and returns "cb"; the third finds
// "cab" already queued.
bool CompletionCursor::next()
{
    for (const auto pendingNode : pending)
    {
        auto node = pendingNode;

        // Before the first key only the start node is pending, and its siblings would lie outside
        // the prefix.
        if (lastValue >= 0)
        {
            // Move on to the next sibling in best-value order.
            const auto previous = nodes[node].previous;
            const auto label = guide.siblingLabel (nodes[node].index);

            if (label == 0)
            {
                // Sibling label 0 means either the terminal or the end of the list. The flag stays
                // true until the parent's terminal has been opened, which settles it.
                if (!nodes[previous].hasTerminal)
                    continue;

                nodes[previous].hasTerminal = false;
                node = createNode (valueUnit (nodes[previous].index), previous, 0);
            }
            else
            {
                auto index = nodes[previous].index;
                if (!array.follow (label, index))
                    continue;
                node = createNode (index, previous, label);
            }
        }

        // Descend along the best children down to a terminal.
        while (nodes[node].label != 0)
        {
            const auto label = guide.childLabel (nodes[node].index);

            if (label == 0)
            {
                nodes[node].hasTerminal = false;
                node = createNode (valueUnit (nodes[node].index), node, 0);
            }
            else
            {
                auto index = nodes[node].index;
                if (!array.follow (label, index))
                    break;
                node = createNode (index, node, label);
            }
        }

        // A descent cut short by a failed follow ends on a nonzero label and adds no candidate.
        if (nodes[node].label == 0)
            queue.push (
                {node, static_cast<std::int32_t> (array.getUnits()[nodes[node].index] & ~DoubleArray::isValueBit)});
    }

    pending.clear();

    if (queue.empty())
        return false;

    const auto best = queue.top();
    queue.pop();

    std::string labels;
    for (auto n = nodes[best.node].previous; n != 0; n = nodes[n].previous)
        labels.push_back (static_cast<char> (nodes[n].label));

    std::reverse (labels.begin(), labels.end());
    currentKey = prefix + labels;

    // Siblings are ranked, so the next one of each path node is at least as good as those after
    // it. Opening just these keeps the best remaining key in the queue.
    markPending (best.node);
    for (auto n = nodes[best.node].previous; n != 0; n = nodes[n].previous)
        markPending (n);

    lastValue = best.value;
    return true;
}

} // namespace Quorel::Core::MusicTheory
