/*
 * Drives a DragTrackButton with hand-made mouse events and records what it passes to startDrag,
 * first over an empty lane and then over one with two clips.
 */
#include "ui/timeline/DragTrackButton.h"

#include "ui/timeline/TrackComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
TEST (DragTrackButtonTest, DragsEveryClipOfTheLaneAndNothingFromAnEmptyOne)
{
    Testing::TimelineFixture fixture;
    Testing::TestTimeline timeline {fixture.processor()};
    Base::TrackComponent::ClipHover hover;
    Base::TrackComponent lane (fixture.processor(), fixture.keys(), timeline, &fixture.processor().getClipSelection(),
                               &hover);
    DragTrackButton button (&lane);
    button.setBounds (0, 0, 44, 44);
    std::vector<std::pair<DragTrackButton::ClipPtr, std::set<DragTrackButton::ClipPtr>>> drags;
    // Replacing the callback keeps a real drag from starting and stores the anchor and the clips
    // for the checks below.
    button.startDrag = [&] (const auto& anchor, const auto& clips, const juce::ScaledImage& image)
    {
        EXPECT_EQ (image.getScale(), 2.0);
        drags.emplace_back (anchor, clips);
    };

    const auto press = Testing::buttonEvent (button, juce::ModifierKeys::leftButtonModifier);
    // With dragged set, buttonEvent puts the press 30 px to the left, so this event reads as a
    // move from (0, 5) to (30, 5).
    const auto move = Testing::buttonEvent (button, juce::ModifierKeys::leftButtonModifier, {30, 5}, true);
    button.mouseDown (press);
    button.mouseDrag (move);
    EXPECT_TRUE (drags.empty()) << "an empty lane starts no drag";

    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), 960.0, 960.0);
    // There is no new mouseDown: the attempt on the empty lane must not use up the press, so the
    // same gesture can still start a drag once the lane has clips.
    button.mouseDrag (move);
    button.mouseUp (move);
    ASSERT_EQ (drags.size(), 1u);
    // The lane's earliest clip is the anchor, and it also stays in the set of dragged clips.
    EXPECT_EQ (drags.front().first, a);
    EXPECT_EQ (drags.front().second, (std::set<DragTrackButton::ClipPtr> {a, b}));
    EXPECT_FALSE (button.getToggleState()) << "the handle never toggles";
}

} // namespace
} // namespace Quorel::UI::Components
