/*
 * Keeps the watches of one track in several indexes and finds the watchers a clip change concerns.
 * entries holds one record per watcher, with iterators into the ordered containers, so set and
 * remove touch just that watcher's links. This relies on those iterators staying valid while other
 * elements come and go. find returns a sorted snapshot, and holds tells whether one of its results
 * is still registered.
 */
#include "sequencer/model/ClipWatches.h"

#include <algorithm>
#include <utility>

namespace Quorel::Core::Sequencer
{
namespace
{
/** Whether two spans share more than an edge. */
bool overlaps (double startA, double endA, double startB, double endB) noexcept
{
    // The inner max clamps disjoint spans to zero. [0, 4) and [4, 8) give 4 - 4 = 0, so touching
    // is no overlap; [0, 5) and [4, 8) give 1.
    const auto from = std::max (startA, startB);
    return std::max (std::min (endA, endB), from) - from > 0.0;
}
} // namespace

void ClipWatches::set (Watcher& watcher, const Watch& watch)
{
    auto [position, added] = entries.try_emplace (&watcher);
    auto& entry = position->second;

    // Replacing a watch keeps its id, so results found earlier still hold; only remove or clear
    // ends them.
    if (added)
        entry.id = nextId++;

    // A watch is set again after every run of its watcher, which mostly reads what it read before
    // or the same clips at another place: only what changed is linked again, moving the nodes.
    if (entry.wholeLane != watch.wholeLane)
    {
        if (watch.wholeLane)
            wholeLane.insert (&watcher);
        else
            wholeLane.erase (&watcher);

        entry.wholeLane = watch.wholeLane;
    }

    // A whole-lane watch does not link its span, since it is found anyway, and an empty or
    // reversed span is unlinked too. span and length are set and reset together.
    if (const auto hasSpan = !watch.wholeLane && watch.end > watch.start; !hasSpan)
    {
        if (entry.span.has_value())
            spansByStart.erase (*entry.span);

        if (entry.length.has_value())
            spanLengths.erase (*entry.length);

        entry.span.reset();
        entry.length.reset();
    }
    else if (!entry.span.has_value())
    {
        entry.span = spansByStart.emplace (watch.start, SpanEnd {watch.end, &watcher});
        entry.length = spanLengths.insert (watch.end - watch.start);
    }
    else
    {
        // A map key cannot be changed in place, so the node is taken out, given the new start and
        // put back. The end is not part of the key and is written directly.
        if ((*entry.span)->first != watch.start)
        {
            auto node = spansByStart.extract (*entry.span);
            node.key() = watch.start;
            entry.span = spansByStart.insert (std::move (node));
        }

        (*entry.span)->second.end = watch.end;

        if (const auto length = watch.end - watch.start; **entry.length != length)
        {
            auto node = spanLengths.extract (*entry.length);
            node.value() = length;
            entry.length = spanLengths.insert (std::move (node));
        }
    }

    const auto sameClips =
        std::equal (entry.clips.begin(), entry.clips.end(), watch.clipUids.begin(), watch.clipUids.end(),
                    [] (const auto& linked, unsigned int clipUid) { return linked->first == clipUid; });

    if (!sameClips)
    {
        for (const auto clip : entry.clips)
            byClip.erase (clip);

        entry.clips.clear();

        for (const auto clipUid : watch.clipUids)
            entry.clips.push_back (byClip.emplace (clipUid, &watcher));
    }
}

void ClipWatches::unlink (Watcher& watcher, Entry& entry)
{
    if (entry.wholeLane)
        wholeLane.erase (&watcher);

    if (entry.span.has_value())
        spansByStart.erase (*entry.span);

    if (entry.length.has_value())
        spanLengths.erase (*entry.length);

    for (const auto position : entry.clips)
        byClip.erase (position);

    entry.span.reset();
    entry.length.reset();
    entry.clips.clear();
    entry.wholeLane = false;
}

void ClipWatches::remove (Watcher& watcher)
{
    const auto position = entries.find (&watcher);

    if (position == entries.end())
        return;

    unlink (watcher, position->second);
    entries.erase (position);
}

void ClipWatches::clear()
{
    entries.clear();
    spansByStart.clear();
    spanLengths.clear();
    byClip.clear();
    wholeLane.clear();
}

std::vector<ClipWatches::Found> ClipWatches::find (unsigned int clipUid,
                                                   std::optional<std::pair<double, double>> span) const
{
    std::vector<Found> found;
    const auto add = [this, &found] (Watcher* watcher) { found.push_back ({entries.at (watcher).id, watcher}); };

    for (auto* watcher : wholeLane)
        add (watcher);

    for (auto [position, end] = byClip.equal_range (clipUid); position != end; ++position)
        add (position->second);

    // With a longest watched length of 8 and a clip on [20, 24), the scan starts at 20 - 8 - 1 =
    // 11. A span [13, 21) is tested and added; one starting at 10 ends by 18 and is passed over.
    if (span.has_value() && !spanLengths.empty())
    {
        const auto [start, end] = *span;

        // A watched span reaching the clip starts at most the longest watched length before it;
        // a tick of margin keeps rounding from hiding one.
        const auto earliest = start - *spanLengths.rbegin() - 1.0;

        for (auto position = spansByStart.lower_bound (earliest);
             position != spansByStart.end() && position->first < end; ++position)
            if (overlaps (position->first, position->second.end, start, end))
                add (position->second.watcher);
    }

    // A watcher that names the clip and also overlaps it was added twice; sorting by id puts the
    // two side by side for unique.
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.id < b.id; });
    found.erase (std::unique (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.id == b.id; }),
                 found.end());
    return found;
}

bool ClipWatches::holds (const Found& found) const
{
    // The pointer serves only as a lookup key and is not followed, so a watcher that has since
    // gone can be asked about. The id tells a new registration at the same address from the old
    // one.
    const auto position = entries.find (found.watcher);
    return position != entries.end() && position->second.id == found.id;
}

} // namespace Quorel::Core::Sequencer
