#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Utility
{

/** A drop target for drags of tracks: it looks the dragged tracks up through getArrangement and
    hands the first one to the hooks. */
class TrackDropTarget : public juce::DragAndDropTarget
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;

    virtual bool isInterestedInTrack (const TrackPtr&) = 0;
    virtual void trackDragMove (const TrackPtr&, juce::Point<int>) = 0;
    virtual void trackDropped (const TrackPtr&, juce::Point<int>) = 0;
    virtual void trackDragEnter (const TrackPtr&, juce::Point<int>) = 0;
    virtual void trackDragExit (const TrackPtr&, juce::Point<int>) = 0;
    virtual std::shared_ptr<Core::Sequencer::Arrangement> getArrangement (std::uint32_t uid) = 0;

    /** True when every dragged track interests this target; an empty list is accepted. */
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    TrackPtr findTrack (std::uint32_t arrangementUid, std::uint32_t trackUid);
    TrackPtr findFirstTrack (const SourceDetails&);
};

} // namespace Quorel::UI::Utility
