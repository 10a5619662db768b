/*
 * Fits one lane into a scrolling viewport and passes the lane's row-changed call on to whoever
 * owns the row. A timeline change goes to the lane first and then through a new layout that keeps
 * the scroll position.
 */
#include "ui/create/modulation/NeoRiemannianTrackViewComponent.h"

#include <algorithm>

namespace Quorel::UI::Components
{

NeoRiemannianTrackViewComponent::NeoRiemannianTrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                                  const TrackPtr& track, ClipSelection* selectedClips) :
    ITimeline (processorToUse, 80, 0.0f, true),
    lane (processorToUse, track, *this, selectedClips, &hoveredClip)
{
    lane.onRowChanged = [this]
    {
        if (onRowChanged)
            onRowChanged();
    };
    // False keeps ownership here: the lane is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&lane, false);
    addAndMakeVisible (viewport);
}

NeoRiemannianTrackViewComponent::~NeoRiemannianTrackViewComponent() = default;

double NeoRiemannianTrackViewComponent::getLengthInTicks()
{
    // The visible width is the lower limit, so a short or empty lane still spans the whole row.
    return std::max (lane.getLengthInTicks(), xToTicks (getWidth()));
}

void NeoRiemannianTrackViewComponent::resized()
{
    const auto bounds = getLocalBounds();
    viewport.setBounds (bounds);
    lane.setBounds (0, 0, (int) getTotalWidth ((float) bounds.getWidth()), bounds.getHeight());
}

void NeoRiemannianTrackViewComponent::timelineChanged (bool notify)
{
    lane.timelineChanged (notify);
    refreshLayout();
}

void NeoRiemannianTrackViewComponent::refreshLayout()
{
    // Laying out the lane again can move the view, so the position is saved first and put back
    // afterwards.
    const auto position = viewport.getViewPosition();
    resized();
    viewport.setViewPosition (position);
    viewport.resized();
}

} // namespace Quorel::UI::Components
