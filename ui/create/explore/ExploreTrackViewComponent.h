#pragma once

#include "ui/create/explore/ExploreTrackComponent.h"
#include "ui/timeline/ITimeline.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The Explore arrangement's master track as a star of chord blocks: the star lane filling the
    view, with the view as its timeline. Message thread. */
class ExploreTrackViewComponent : public juce::Component, public Utility::ITimeline
{
public:
    using ClipSelection = Base::TrackComponent::ClipSelection;

    ExploreTrackViewComponent (Plugin::PluginAudioProcessor& processor,
                               const std::shared_ptr<Core::Sequencer::Track>& track, ClipSelection* selection);
    ~ExploreTrackViewComponent() override;

    ExploreTrackComponent& getTrackComponent() noexcept { return lane; }

    double getLengthInTicks() override;
    void timelineChanged (bool) override {}
    void refreshLayout() override { resized(); }

    void resized() override;

private:
    Base::TrackComponent::ClipHover hoveredClip;
    ExploreTrackComponent lane;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExploreTrackViewComponent)
};

} // namespace Quorel::UI::Components
