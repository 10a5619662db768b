#pragma once

#include "sequencer/NonCopyable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Track;

/** The watches set on one track, found by the clip a change touches.

    A watch names some clips and a span of the lane, or the whole lane. A change of a clip concerns
    the watchers that name the clip, those whose span the clip overlaps after the change, and
    those of the whole lane. Spans are kept ordered by start and clips by uid, so finding them
    takes a lookup, not a walk over every watcher of the track.
*/
class ClipWatches : private Utilities::NonCopyable
{
public:
    enum class Change
    {
        attached,
        detached,
        moved,
        resized,
        content
    };

    class Watcher
    {
    public:
        virtual ~Watcher() = default;

        /** The clip changed and the change concerns the watch. Runs on the message thread. */
        virtual void onWatchedClipChanged (Track& track, unsigned int clipUid, Change change) = 0;
    };

    /** What a watcher watches; a span is [start, end) and an empty one overlaps nothing. */
    struct Watch
    {
        bool wholeLane = false;
        double start = 0.0, end = 0.0;
        std::vector<unsigned int> clipUids;
    };

    /** A watcher to call, with the registration it was found under. */
    struct Found
    {
        std::uint64_t id = 0;
        Watcher* watcher = nullptr;
    };

    /** Sets or replaces the watcher's watch. */
    void set (Watcher& watcher, const Watch& watch);
    void remove (Watcher& watcher);
    void clear();

    /** The watchers concerned by a change of the clip, which now lies on [start, end) or, detached,
        nowhere; in the order they first set a watch.
    */
    std::vector<Found> find (unsigned int clipUid, std::optional<std::pair<double, double>> span) const;

    /** Whether the registration found is still there. */
    bool holds (const Found& found) const;

private:
    struct SpanEnd
    {
        double end = 0.0;
        Watcher* watcher = nullptr;
    };

    struct Entry
    {
        std::uint64_t id = 0;
        bool wholeLane = false;
        std::optional<std::multimap<double, SpanEnd>::iterator> span;
        std::optional<std::multiset<double>::iterator> length;
        std::vector<std::multimap<unsigned int, Watcher*>::iterator> clips;
    };

    void unlink (Watcher& watcher, Entry& entry);

    std::unordered_map<Watcher*, Entry> entries;
    std::multimap<double, SpanEnd> spansByStart;
    std::multiset<double> spanLengths;
    std::multimap<unsigned int, Watcher*> byClip;
    std::set<Watcher*> wholeLane;
    std::uint64_t nextId = 1;
};

} // namespace Quorel::Core::Sequencer
