/*
 * Checks where a playhead takes the mouse, which x it reports while dragged, and what it paints.
 * Setting onDrag is what makes it draggable: it turns on the handle's hit area and the dragging
 * cursor, and it receives the line position in the parent's coordinates.
 */
#include "ui/timeline/PlayheadComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

struct PlayheadComponentTest : ::testing::Test
{
    Testing::TimelineFixture fixture;
    juce::Component lane;
    PlayheadComponent playhead {fixture.processor()};

    PlayheadComponentTest()
    {
        lane.setSize (400, 100);
        lane.addAndMakeVisible (playhead);
        // An odd width of 31 gives the line a middle pixel column, local x 15, which is x 115 in
        // the lane.
        playhead.setBounds (100, 0, 31, 100);
    }
};

TEST_F (PlayheadComponentTest, OnlyTheHandleOfADraggablePlayheadTakesTheMouse)
{
    EXPECT_FALSE (playhead.hitTest (15, 3)) << "without onDrag nothing is hit";
    EXPECT_EQ (playhead.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    playhead.onDrag = [] (float) {};
    EXPECT_TRUE (playhead.hitTest (15, 3));
    EXPECT_FALSE (playhead.hitTest (15, 40)) << "the line lets clicks through to the lanes";
    // At this width the handle is narrower than the component, so x 1 misses it although y 3 is
    // within its height.
    EXPECT_FALSE (playhead.hitTest (1, 3));
    EXPECT_EQ (playhead.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    playhead.setBounds (100, 0, 20, 100);
    EXPECT_EQ (playhead.getHandleArea(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 10.5f))
        << "a narrow playhead's handle covers its whole top";
}

TEST_F (PlayheadComponentTest, ADragReportsTheLineXInTheLaneKeepingTheGrabOffset)
{
    std::vector<float> xs;
    playhead.onDrag = [&xs] (float x) { xs.push_back (x); };

    // Grabbed 3 px right of the line centre (115), then moved 20 px right.
    playhead.mouseDown (Testing::buttonEvent (playhead, juce::ModifierKeys::leftButtonModifier, {18, 4}));
    // Event positions are local to the playhead: 100 + 38 is 138 in the lane, and taking off the
    // grab offset of 3 gives 135.
    playhead.mouseDrag (Testing::buttonEvent (playhead, juce::ModifierKeys::leftButtonModifier, {38, 4}));
    ASSERT_EQ (xs.size(), 1u);
    EXPECT_FLOAT_EQ (xs[0], 135.0f);
}

TEST_F (PlayheadComponentTest, DrawsTheLineOverItsShadowAndTheHandle)
{
    // No onDrag is set here, so this also shows that the handle is painted on a playhead that
    // cannot be dragged.
    const auto image = playhead.createComponentSnapshot (playhead.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (15, 60), juce::Colour (0xFFABABAB));
    // The two-pixel shadow starts half a pixel left of the line: half of each neighbour at 20 %.
    EXPECT_NEAR (image.getPixelAt (14, 60).getAlpha(), 25, 2);
    EXPECT_NEAR (image.getPixelAt (16, 60).getAlpha(), 25, 2);
    EXPECT_EQ (image.getPixelAt (13, 60).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (10, 1).getAlpha(), 200) << "the handle spans the top";
}

} // namespace
} // namespace Quorel::UI::Components
