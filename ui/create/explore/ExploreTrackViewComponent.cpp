/*
 * Wraps a single star lane so that it fills the view, and answers timeline questions such as the
 * length by passing them on to that lane.
 */
#include "ui/create/explore/ExploreTrackViewComponent.h"

namespace Quorel::UI::Components
{

// The lane is handed this view as its timeline and the address of hoveredClip, which must
// therefore stay declared before the lane.
ExploreTrackViewComponent::ExploreTrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                      const std::shared_ptr<Core::Sequencer::Track>& track,
                                                      ClipSelection* selection) :
    ITimeline (processorToUse, 80, 0.0f, true),
    lane (processorToUse, track, *this, selection, &hoveredClip)
{
    lane.setChordDisplayOption (true);
    lane.setAcceptsDropsFromOtherArrangements (true);
    addAndMakeVisible (lane);
}

ExploreTrackViewComponent::~ExploreTrackViewComponent() = default;

double ExploreTrackViewComponent::getLengthInTicks() { return lane.getLengthInTicks(); }

void ExploreTrackViewComponent::resized() { lane.setBounds (getLocalBounds()); }

} // namespace Quorel::UI::Components
