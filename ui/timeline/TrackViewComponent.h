#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/timeline/ITimeline.h"
#include "ui/timeline/TrackComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Base
{

/** A single-track timeline: the track's lane in a horizontally scrolling viewport, and the
    timeline that maps the lane's ticks to pixels. The lane is never narrower than the view; the
    main arrangement's master track spans whole blocks of 64 steps and grows past the play
    position. Dragging a scrollbar thumb's end zooms; a double-click on a scrollbar resets the zoom.
    Message thread. */
class TrackViewComponent : public juce::Component,
                           public Utility::ITimeline,
                           public Core::Sequencer::Track::Observer,
                           public juce::SettableTooltipClient
{
public:
    using ClipSelection = TrackComponent::ClipSelection;

    TrackViewComponent (Plugin::PluginAudioProcessor& processor, const std::shared_ptr<Core::Sequencer::Track>& track,
                        ClipSelection* selectedClips, float extraSteps, bool stepFromDivision);
    ~TrackViewComponent() override;

    Components::ViewportWithScrollbar* getViewport() noexcept { return &viewport; }
    TrackComponent* getTrackComponent() noexcept { return &lane; }

    void setScrollbarsInset (bool inset) { viewport.setScrollbarsInset (inset); }
    void setShowScrollbarsOnHover (bool show) { viewport.setShowScrollbarsOnHover (show); }
    void setLaneAcceptsDropsFromOtherArrangements (bool accepts)
    {
        lane.setAcceptsDropsFromOtherArrangements (accepts);
    }
    void setLaneLimitedToEightSteps (bool limited) { lane.setLimitedToEightSteps (limited); }
    void refreshLaneClips() { lane.rebuildClips (true); }
    void scrollToEnd() { viewport.scrollToEnd (juce::dontSendNotification); }
    bool isMainArrangementMaster() const;

    /** The thumb-end zoom of the horizontal scrollbar: proportion of the content to show. */
    void zoomFromThumbHandle (float proportion, bool isStartHandle);
    /** Zoom 1 again. */
    void resetZoom();

    double getLengthInTicks() override;
    void timelineChanged (bool) override;
    void refreshLayout() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override;

    void onClipAttached (Core::Sequencer::Track&, unsigned int) override;

    /** Whether a mouse button is held on the lane; replaceable so that tests can hold one. */
    std::function<bool()> isLaneMouseButtonDown;

private:
    bool isMasterOf (const Core::Sequencer::Arrangement* arrangement) const;

    TrackComponent::ClipHover hoveredClip;
    std::weak_ptr<Core::Sequencer::Track> track;
    TrackComponent lane;
    Components::ViewportWithScrollbar viewport {false, true, {}};
    int laneWidth = 0;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
        trackObserver;
};

} // namespace Quorel::UI::Base
