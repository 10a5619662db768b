#pragma once

#include "sequencer/model/Clip.h"
#include "ui/timeline/ITimelineItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::UI::Utility
{

/** A drop target on a timeline for drags of clips. It finds the dragged clip from the
    description's first record and hands the hooks the mouse position and the grid-snapped left
    edge of the drag image. External drags (MIDI capture, track buttons) are declined. */
class ClipDropTarget : public ITimelineItem, public juce::DragAndDropTarget
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    explicit ClipDropTarget (ITimeline& timelineToUse) : ITimelineItem (timelineToUse) {}

    virtual bool isInterestedInClip (const ClipPtr&) { return false; }
    virtual void clipDragMove (const ClipPtr&, juce::Point<int>, juce::Point<float>) {}
    virtual void clipDropped (const ClipPtr&, juce::Point<int>, juce::Point<float>) {}
    virtual void clipDragEnter (const ClipPtr&, juce::Point<int>, juce::Point<float>) {}
    virtual void clipDragExit (const ClipPtr&, juce::Point<int>, juce::Point<float>) {}

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    struct Found
    {
        ClipPtr clip;
        float imageOffsetX = 0.0f;
    };

    /** The dragged clip of a clip drag; with requireUids, only when all three first uids are set. */
    Found findDraggedClip (const SourceDetails&, bool requireUids) const;
    juce::Point<float> snapped (const SourceDetails&, float imageOffsetX) const;
};

} // namespace Quorel::UI::Utility
