/*
 * Checks what ClipDropTarget and TrackDropTarget pass on when JUCE's drag-and-drop callbacks reach
 * them. The tests pack a drag into a var, wrap it with at() and call the item callbacks directly,
 * so no real mouse drag is involved. The base classes turn the uids in the description back into
 * clips or tracks and call the overrides of two recording structs, which append one line of text
 * per call. Comparing the joined text checks the order of the calls and their arguments together.
 */
#include "ui/timeline/ClipDropTarget.h"
#include "ui/timeline/DraggedItemInfo.h"
#include "ui/timeline/DraggedTrackInfo.h"
#include "ui/timeline/TrackDropTarget.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

/** A lane that writes down what it is handed. */
struct RecordingLane : juce::Component, ClipDropTarget
{
    using ClipDropTarget::ClipDropTarget;

    // Accepts whatever clip it is offered, so a refusal in these tests comes from the base class
    // and not from the lane.
    bool isInterestedInClip (const ClipPtr&) override { return true; }
    void clipDragEnter (const ClipPtr& c, juce::Point<int> p, juce::Point<float> s) override
    {
        note ("enter", c, p, s);
    }
    void clipDragMove (const ClipPtr& c, juce::Point<int> p, juce::Point<float> s) override { note ("move", c, p, s); }
    void clipDragExit (const ClipPtr& c, juce::Point<int> p, juce::Point<float> s) override { note ("exit", c, p, s); }
    void clipDropped (const ClipPtr& c, juce::Point<int> p, juce::Point<float> s) override { note ("drop", c, p, s); }

    void note (const char* what, const ClipPtr& c, juce::Point<int> p, juce::Point<float> s)
    {
        // An entry reads as the word, the clip's uid, p and s, for example "move 7 101, 10 100,
        // 10" for uid 7. The uid is read through c, so c must not be null.
        calls.add (juce::String (what) + " " + juce::String (c->getUid()) + " " + p.toString() + " " + s.toString());
    }

    juce::StringArray calls;
};

struct ClipDropTargetTest : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the timeline needs the fixture's
    // processor, the lane needs the timeline, and the clip goes into the fixture's main
    // arrangement.
    Testing::TimelineFixture fixture;
    Testing::TestTimeline timeline {fixture.processor()};
    RecordingLane lane {timeline};
    juce::Component source;
    ClipPtr clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);

    juce::DragAndDropTarget::SourceDetails at (const juce::var& description, int x, int y = 10)
    {
        return {description, &source, {x, y}};
    }
};

// The offset of -30 puts the left edge 30 px left of the pointer. At x = 130 that is 100, already
// on the grid; at 131 it is 101, which snaps back to 100. Enter, drop and exit report the pointer
// itself as p (130), while move reports the shifted, unsnapped edge (101).
TEST_F (ClipDropTargetTest, HandsTheLaneTheGridSnappedLeftEdge)
{
    fixture.setGrid (-2.0f);
    const auto description = DraggedItemInfo (clip, {}, -30.0f, false).toVar();
    const auto uid = juce::String (clip->getUid());

    EXPECT_TRUE (lane.isInterestedInDragSource (at (description, 130)));
    lane.itemDragEnter (at (description, 130));
    lane.itemDragMove (at (description, 131));
    lane.itemDropped (at (description, 130));
    lane.itemDragExit (at (description, 130));
    EXPECT_EQ (lane.calls.joinIntoString ("|"), "enter " + uid + " 130, 10 100, 10|move " + uid
                                                    + " 101, 10 100, 10|drop " + uid + " 130, 10 100, 10|exit " + uid
                                                    + " 130, 10 100, 10");
}

TEST_F (ClipDropTargetTest, DeclinesExternalForeignAndStaleDrags)
{
    DraggedItemInfo stale;
    // The arrangement and the track exist but no clip has uid 4242, as when a clip is deleted
    // while it is being dragged.
    stale.items = {{fixture.main().getUid(), fixture.keys()->getUid(), 4242}};
    DraggedItemInfo noTrack;
    // The reverse case: the clip uid is real, but track uid 0 finds no track.
    noTrack.items = {{fixture.main().getUid(), 0, clip->getUid()}};
    DraggedTrackInfo track;
    track.items = {{fixture.main().getUid(), fixture.keys()->getUid()}};

    for (const auto& description :
         {DraggedItemInfo (nullptr, {}, -20.0f, true).toVar(), DraggedItemInfo (clip, {}, 0.0f, true).toVar(),
          stale.toVar(), noTrack.toVar(), track.toVar(), juce::var ("text")})
    {
        EXPECT_FALSE (lane.isInterestedInDragSource (at (description, 50)));
        // JUCE would not send an enter to a target that declined. Calling it anyway shows that the
        // callback checks the description itself.
        lane.itemDragEnter (at (description, 50));
    }

    EXPECT_TRUE (lane.calls.isEmpty()) << lane.calls.joinIntoString ("|");
}

/** A header list that takes every track but the master. */
struct RecordingHeaders : TrackDropTarget
{
    explicit RecordingHeaders (Core::Sequencer::Project& p) : project (p) {}

    bool isInterestedInTrack (const TrackPtr& t) override { return t != nullptr && !t->isMaster(); }
    void trackDragMove (const TrackPtr& t, juce::Point<int>) override { calls.add ("move " + t->getName()); }
    void trackDropped (const TrackPtr& t, juce::Point<int>) override { calls.add ("drop " + t->getName()); }
    void trackDragEnter (const TrackPtr& t, juce::Point<int>) override { calls.add ("enter " + t->getName()); }
    void trackDragExit (const TrackPtr& t, juce::Point<int>) override { calls.add ("exit " + t->getName()); }
    // Records carry uids instead of pointers, so the base class asks here for the arrangement in
    // which to look up a track.
    std::shared_ptr<Core::Sequencer::Arrangement> getArrangement (std::uint32_t uid) override
    {
        return project.getArrangement (uid);
    }

    Core::Sequencer::Project& project;
    juce::StringArray calls;
};

TEST_F (ClipDropTargetTest, TrackTargetsTakeEveryDraggedTrackOrNone)
{
    RecordingHeaders headers (*fixture.processor().getProject());
    const auto mainUid = fixture.main().getUid();
    DraggedTrackInfo keys, withMaster, empty;
    keys.items = {{mainUid, fixture.keys()->getUid()}};
    withMaster.items = {{mainUid, fixture.keys()->getUid()}, {mainUid, fixture.master()->getUid()}};

    EXPECT_TRUE (headers.isInterestedInDragSource (at (keys.toVar(), 0)));
    // One master among the tracks is enough to refuse the whole drag, although the keys track
    // alone was accepted.
    EXPECT_FALSE (headers.isInterestedInDragSource (at (withMaster.toVar(), 0)));
    EXPECT_TRUE (headers.isInterestedInDragSource (at (empty.toVar(), 0))) << "an empty list is accepted";
    EXPECT_FALSE (headers.isInterestedInDragSource (at (DraggedItemInfo (clip, {}, 0, false).toVar(), 0)));

    // The empty list passes the interest check but names no track, so its enter and drop add
    // nothing and the text holds the two calls for Keys.
    for (const auto* description : {&keys, &empty})
    {
        headers.itemDragEnter (at (description->toVar(), 0));
        headers.itemDropped (at (description->toVar(), 0));
    }

    EXPECT_EQ (headers.calls.joinIntoString ("|"), "enter Keys|drop Keys");
}

} // namespace
} // namespace Quorel::UI::Utility
