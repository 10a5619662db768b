/*
 * Keeps lanes in the order of a track list and lays the column out against a shared timeline.
 * setTracks reuses lanes by track uid, so a reorder does not rebuild them. Clip changes in a lane
 * reach requestLayout, which defers to handleAsyncUpdate, so a burst of edits ends in a single
 * timelineChanged pass.
 */
#include "ui/arrange/lanes/TrackContentList.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/timeline/ITimeline.h"

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Layout
{

TrackContentList::TrackContentList (Plugin::PluginAudioProcessor& processorToUse, const std::list<TrackPtr>& tracks,
                                    Utility::ITimeline* timelineToUse, TrackContent::TrackSelection* selected,
                                    TrackContent::ClipSelection* clips, TrackContent::TrackHover* hovered) :
    ITimelineItem (timelineToUse),
    processor (processorToUse), selectedTrack (selected), hoveredTrack (hovered), selectedClips (clips)
{
    setTracks (tracks);
}

TrackContentList::~TrackContentList()
{
    // The pending update is cancelled first because it would walk the lanes. The lanes are then
    // destroyed by hand: hoveredClip is declared after them and would otherwise die first, while
    // they still observe it.
    cancelPendingUpdate();
    lanes.clear();
}

void TrackContentList::handleAsyncUpdate() { timelineChanged (false); }

void TrackContentList::setTracks (const std::list<TrackPtr>& tracks)
{
    Lanes kept;

    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;

        const auto uid = track->getUid();
        const auto existing =
            std::find_if (lanes.begin(), lanes.end(), [uid] (const auto& entry) { return entry.first == uid; });

        // Taking a lane leaves a null pointer in the old list, so the null test stops a uid listed
        // twice from being given an empty lane.
        if (existing != lanes.end() && existing->second != nullptr)
        {
            kept.emplace_back (uid, std::move (existing->second));
            continue;
        }

        if (timeline == nullptr)
            continue;

        auto lane = std::make_unique<TrackContent> (processor, track, *timeline, selectedTrack, hoveredTrack,
                                                    selectedClips, &hoveredClip);
        lane->requestLayout = [this] { requestLayout(); };
        addAndMakeVisible (*lane);
        kept.emplace_back (uid, std::move (lane));
    }

    // Lanes still in the old list belong to tracks that are gone and are destroyed by this
    // assignment.
    lanes = std::move (kept);
    resized();
}

bool TrackContentList::isMouseButtonDownOnALane() const
{
    return std::any_of (lanes.begin(), lanes.end(),
                        [] (const auto& entry) { return entry.second->isMouseButtonDown (true); });
}

void TrackContentList::resized()
{
    int y = 0;

    for (const auto& [uid, lane] : lanes)
    {
        const auto track = lane->getTrack();
        const int wanted =
            track != nullptr && track->isMaster() ? TrackContent::masterLaneHeight : TrackContent::laneHeight;
        const int height = std::max (0, std::min (getHeight() - y, wanted));
        lane->setBounds (0, y, getWidth(), height);
        y += height;
    }
}

double TrackContentList::getLengthInTicks()
{
    double length = 0.0;

    for (const auto& [uid, lane] : lanes)
        length = std::max (length, lane->getLengthInTicks());

    const auto step = timeline != nullptr ? timeline->getTicksPerStep() : 0.0;

    if (step <= 0.0)
        return length;

    // With 240 ticks per step a block is 15360, so a length of 20000 rounds up to 30720; a play
    // position of 31000 then adds one more block, giving 46080.
    const auto block = 64.0 * step;
    const auto e = std::ceil (length / block) * block;
    const auto p = 960.0 * processor.getTransport().getCurrentPositionInQuarterNotes();
    return p > e - 960.0 ? e + std::ceil ((p - e) / block) * block : e;
}

void TrackContentList::timelineChanged (bool b)
{
    for (const auto& [uid, lane] : lanes)
        lane->timelineChanged (b);

    if (timeline != nullptr)
        timeline->refreshLayout();
}

} // namespace Quorel::UI::Layout
