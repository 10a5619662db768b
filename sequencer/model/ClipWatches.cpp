#include "sequencer/model/ClipWatches.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
namespace
{
/** Whether two spans share more than an edge. */
bool overlaps (double startA, double endA, double startB, double endB) noexcept
{
    const auto from = std::max (startA, startB);
    return std::max (std::min (endA, endB), from) - from > 0.0;
}
} // namespace

void ClipWatches::set (Watcher& watcher, const Watch& watch)
{
    auto [position, added] = entries.try_emplace (&watcher);
    auto& entry = position->second;

    if (added)
        entry.id = nextId++;
    else
        unlink (watcher, entry);

    entry.wholeLane = watch.wholeLane;

    if (watch.wholeLane)
        wholeLane.insert (&watcher);

    if (!watch.wholeLane && watch.end > watch.start)
    {
        entry.span = spansByStart.emplace (watch.start, SpanEnd {watch.end, &watcher});
        entry.length = spanLengths.insert (watch.end - watch.start);
    }

    for (const auto clipUid : watch.clipUids)
        entry.clips.push_back (byClip.emplace (clipUid, &watcher));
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

    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.id < b.id; });
    found.erase (std::unique (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.id == b.id; }),
                 found.end());
    return found;
}

bool ClipWatches::holds (const Found& found) const
{
    const auto position = entries.find (found.watcher);
    return position != entries.end() && position->second.id == found.id;
}

} // namespace Quorel::Core::Sequencer
