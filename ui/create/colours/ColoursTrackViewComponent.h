#pragma once

#include "ui/timeline/TrackViewComponent.h"

namespace Quorel::UI::Components
{

/** The track view of a colour row: eight faint slots under the clips, and scrollbars on hover
    only once more than eight clips are attached. Message thread. */
class ColoursTrackViewComponent : public Base::TrackViewComponent
{
public:
    using Base::TrackViewComponent::TrackViewComponent;

    static constexpr int numSlots = 8;

    void paint (juce::Graphics&) override;
    void onClipAttached (Core::Sequencer::Track&, unsigned int clipUid) override;
};

} // namespace Quorel::UI::Components
