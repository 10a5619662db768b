#pragma once

namespace Quorel::UI::Utility
{
class ITimeline;

/** Something laid out on a timeline: a lane, a ruler, a grid, a drop target. */
class ITimelineItem
{
public:
    explicit ITimelineItem (ITimeline& timelineToUse) : timeline (&timelineToUse) {}
    /** An item that may have no timeline yet: it then draws and does nothing. */
    explicit ITimelineItem (ITimeline* timelineToUse) : timeline (timelineToUse) {}
    virtual ~ITimelineItem() = default;

    virtual double getLengthInTicks() { return 0.0; }
    virtual void timelineChanged (bool) {}

    ITimeline* getTimeline() const noexcept { return timeline; }

protected:
    ITimeline* timeline;
};

} // namespace Quorel::UI::Utility
