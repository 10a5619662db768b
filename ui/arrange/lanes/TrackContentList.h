#pragma once

#include "ui/arrange/lanes/TrackContent.h"
#include "ui/timeline/ITimelineItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace Quorel::UI::Layout
{

/** A column of arranger lanes, one per track, kept in the order of a list of tracks. Lanes of
    tracks that stay are kept with their clip blocks. The content spans whole blocks of 64 steps
    and grows past the play position. Message thread. */
class TrackContentList : public juce::Component, public Utility::ITimelineItem, public juce::AsyncUpdater
{
public:
    using TrackPtr = TrackContent::TrackPtr;
    using Lanes = std::vector<std::pair<unsigned int, std::unique_ptr<TrackContent>>>;

    TrackContentList (Plugin::PluginAudioProcessor& processor, const std::list<TrackPtr>& tracks,
                      Utility::ITimeline* timeline, TrackContent::TrackSelection* selectedTrack,
                      TrackContent::ClipSelection* selectedClips, TrackContent::TrackHover* hoveredTrack);
    ~TrackContentList() override;

    void setTracks (const std::list<TrackPtr>& tracks);
    const Lanes& getLanes() const noexcept { return lanes; }
    /** Whether a mouse button is held on one of the lanes. */
    bool isMouseButtonDownOnALane() const;

    /** Lays the lanes and the view out again once the current edit's notifications are through;
        an undo that moves a thousand clips lays out once, not a thousand times. */
    void requestLayout() { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    void resized() override;
    double getLengthInTicks() override;
    void timelineChanged (bool) override;

private:
    Plugin::PluginAudioProcessor& processor;
    Lanes lanes;
    TrackContent::TrackSelection* selectedTrack;
    TrackContent::TrackHover* hoveredTrack;
    TrackContent::ClipSelection* selectedClips;
    TrackContent::ClipHover hoveredClip;
};

} // namespace Quorel::UI::Layout
