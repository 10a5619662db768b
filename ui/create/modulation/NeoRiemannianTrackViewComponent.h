#pragma once

#include "ui/create/modulation/RiemannianTrackComponent.h"
#include "ui/timeline/ITimeline.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Components
{

/** One row of the neo-Riemannian tool: its lane in a scrolling viewport, on a timeline of 80
    pixels a step. A plain component, not a track view: the lane takes drops of its own. Message
    thread. */
class NeoRiemannianTrackViewComponent : public juce::Component, public Utility::ITimeline
{
public:
    using TrackPtr = Base::TrackComponent::TrackPtr;
    using ClipSelection = Base::TrackComponent::ClipSelection;

    NeoRiemannianTrackViewComponent (Plugin::PluginAudioProcessor& processor, const TrackPtr& track,
                                     ClipSelection* selectedClips);
    ~NeoRiemannianTrackViewComponent() override;

    /** Called after a drop on the row's first step. */
    std::function<void()> onRowChanged;

    RiemannianTrackComponent& getLane() noexcept { return lane; }
    ViewportWithScrollbar& getViewport() noexcept { return viewport; }

    void resized() override;
    double getLengthInTicks() override;
    void timelineChanged (bool notify) override;
    void refreshLayout() override;

private:
    Base::TrackComponent::ClipHover hoveredClip;
    RiemannianTrackComponent lane;
    ViewportWithScrollbar viewport {false, false, {}};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeoRiemannianTrackViewComponent)
};

} // namespace Quorel::UI::Components
