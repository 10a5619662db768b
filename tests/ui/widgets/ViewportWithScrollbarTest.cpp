/*
 * Drives a scrollbar whose thumb ends act as zoom handles, and a viewport carrying one such bar
 * per axis, by feeding them made-up mouse events and checking geometry, pixels, cursors and
 * callbacks. The first fixture holds a bar alone and records its handle reports. The second puts
 * 400 by 300 content in a 200 by 100 viewport, so both axes can scroll, and checks that view and
 * bars follow each other and that handle drags reach the viewport's own callbacks. A bar is given
 * its range and then rendered before the mouse acts on its thumb.
 */
#include "ui/widgets/ViewportWithScrollbar.h"
#include "ui/widgets/CustomScrollbar.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorel::UI::Components
{
namespace
{
using Style::Testing::alphaAt;
using Style::Testing::mouseAt;
using Style::Testing::render;

// One report of the handle callback, with its arguments in the order the callback passes them, so
// that a whole report can be stored and compared. Equality is exact, floats included; tests whose
// proportion may carry rounding compare the fields one by one with a tolerance.
struct HandleDrag
{
    float proportion;
    bool isStart, isHorizontal;
    bool operator== (const HandleDrag&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HandleDrag. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo (const HandleDrag& d, std::ostream* os)
{
    *os << d.proportion << (d.isStart ? " start" : " end") << (d.isHorizontal ? " horizontal" : " vertical");
}

/** A vertical bar 200 long showing half of its range from the top: a 100-pixel thumb. */
class CustomScrollbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.setBounds (0, 0, 7, 200);
        bar.setRangeLimits (0.0, 400.0, juce::dontSendNotification);
        bar.setCurrentRange (0.0, 200.0, juce::dontSendNotification);
        bar.onHandleDrag = [this] (float p, bool start, bool horizontal) { drags.push_back ({p, start, horizontal}); };
        bar.onHandleDragEnd = [this] { ++dragEnds; };
        // The render comes after bounds and range are set, because painting is what lays out the
        // thumb that the mouse events then hit. A test that changes the thumb's length and checks
        // its picture has to render again.
        image = render (bar);
    }

    // Plays one whole gesture along the bar: press, a single move, release. The second point stays
    // at the press position throughout, as in a real drag. With just one move, a handle drag gives
    // exactly one report, which the tests count on.
    void drag (float from, float to)
    {
        bar.mouseDown (mouseAt (bar, {3.0f, from}, {3.0f, from}));
        bar.mouseDrag (mouseAt (bar, {3.0f, to}, {3.0f, from}, true));
        bar.mouseUp (mouseAt (bar, {3.0f, to}, {3.0f, from}, true));
    }

    CustomScrollbar bar {true};
    juce::Image image;
    std::vector<HandleDrag> drags;
    int dragEnds = 0;
};

TEST_F (CustomScrollbarTest, ThumbCarriesBrightHandlesAtBothEnds)
{
    // The thumb covers 200 of 400 units on a 200-pixel bar, hence 100 pixels from the top.
    EXPECT_EQ (bar.getThumbBounds(), juce::Rectangle<float> (0.0f, 0.0f, 7.0f, 100.0f));
    // Handles at 0.9 over the thumb at 0.45.
    EXPECT_NEAR (alphaAt (image, 3, 15), 241, 3) << "start handle";
    // 0.9 over 0.45 gives 0.9 + 0.1 * 0.45 = 0.945, which is 241 of 255. The bare thumb is 0.45 *
    // 255, about 115 or 0x73.
    EXPECT_NEAR (alphaAt (image, 3, 85), 241, 3) << "end handle";
    EXPECT_NEAR (alphaAt (image, 3, 50), 0x73, 3) << "thumb";
    EXPECT_EQ (alphaAt (image, 3, 150), 0) << "no track";
    // A zone takes 30 pixels at its end of the thumb, which leaves 30 to 70 as the plain part that
    // scrolls.
    EXPECT_EQ (bar.getStartHandleZone(), juce::Range<float> (0.0f, 30.0f));
    EXPECT_EQ (bar.getEndHandleZone(), juce::Range<float> (70.0f, 100.0f));
}

TEST_F (CustomScrollbarTest, AShortThumbHasNoHandlesDrawnButItsHalvesStillAct)
{
    bar.setCurrentRange (0.0, 40.0, juce::dontSendNotification); // a 20-pixel thumb
    image = render (bar);
    EXPECT_NEAR (alphaAt (image, 3, 5), 0x73, 3);
    // 20 pixels have no room for two zones of 30, so each zone shrinks to half the thumb and they
    // meet at 10 without overlapping.
    EXPECT_EQ (bar.getStartHandleZone(), juce::Range<float> (0.0f, 10.0f));
    EXPECT_EQ (bar.getEndHandleZone(), juce::Range<float> (10.0f, 20.0f));

    drag (15.0f, 35.0f);
    ASSERT_EQ (drags.size(), 1u);
    // The thumb starts at 40 / 400 = 0.1 of the range. Pulling its end 20 pixels along the
    // 200-pixel bar adds 0.1, which makes 0.2.
    EXPECT_EQ (drags[0], (HandleDrag {0.2f, false, false}));
}

TEST_F (CustomScrollbarTest, DraggingAHandleReportsTheProportionItAsksFor)
{
    struct Case
    {
        float from, to;
        HandleDrag expected;
    };
    // Each expected value is 0.5, the share shown at the start, plus the pixels by which the thumb
    // grows divided by 200. Moving the end from 90 to 50 gives 0.5 - 40 / 200 = 0.3. A start
    // handle counts the other way round: 20 pixels up adds 0.1. Pulled to 600 the sums leave the
    // range 0 to 1 and are held at its ends.
    const Case cases[] = {
        {90.0f, 110.0f, {0.6f, false, false}}, // end handle down: longer thumb
        {90.0f, 50.0f, {0.3f, false, false}},  // end handle up: shorter
        {5.0f, -15.0f, {0.6f, true, false}},   // start handle up: longer
        {5.0f, 600.0f, {0.0f, true, false}},   // clamped
        {95.0f, 600.0f, {1.0f, false, false}},
    };

    for (const auto& c : cases)
    {
        // The bar itself is not reset between cases: a handle drag just reports and leaves the
        // range alone, so each case starts from 0.5 again.
        drags.clear();
        dragEnds = 0;
        drag (c.from, c.to);
        // An assertion that ends the test, since the next lines index the first report.
        ASSERT_EQ (drags.size(), 1u) << c.from;
        EXPECT_NEAR (drags[0].proportion, c.expected.proportion, 1e-5f);
        EXPECT_EQ (drags[0].isStart, c.expected.isStart);
        EXPECT_EQ (drags[0].isHorizontal, c.expected.isHorizontal);
        EXPECT_EQ (dragEnds, 1);
        EXPECT_EQ (bar.getCurrentRangeStart(), 0.0) << "a handle drag does not scroll";
    }
}

TEST_F (CustomScrollbarTest, APlainThumbDragScrollsAndNeverReportsAHandle)
{
    // 50 lies between the two handle zones, so this press takes hold of the thumb itself.
    drag (50.0f, 100.0f);
    EXPECT_TRUE (drags.empty());
    EXPECT_EQ (dragEnds, 0);
    EXPECT_GT (bar.getCurrentRangeStart(), 0.0);

    // Back to the top, or the scroll left by the first drag would satisfy the last check by
    // itself.
    bar.setCurrentRangeStart (0.0, juce::dontSendNotification);
    bar.setHandlesEnabled (false);
    // 90 was inside the end handle's zone; with handles disabled the same press must scroll like
    // one on the rest of the thumb.
    drag (90.0f, 140.0f);
    EXPECT_TRUE (drags.empty());
    EXPECT_GT (bar.getCurrentRangeStart(), 0.0);
}

TEST_F (CustomScrollbarTest, HandleZonesShowResizeCursorsAndDoubleClicksAreReported)
{
    bar.mouseMove (mouseAt (bar, {3.0f, 10.0f}));
    // The cursor depends on the axis as well as on the zone: vertical bars use the top-edge shape,
    // horizontal ones the left-edge shape, the latter even over the end handle at 95.
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::TopEdgeResizeCursor));
    bar.mouseMove (mouseAt (bar, {3.0f, 50.0f}));
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    CustomScrollbar horizontal (false);
    horizontal.setBounds (0, 0, 200, 7);
    horizontal.setRangeLimits (0.0, 400.0, juce::dontSendNotification);
    horizontal.setCurrentRange (0.0, 200.0, juce::dontSendNotification);
    render (horizontal);
    horizontal.mouseMove (mouseAt (horizontal, {95.0f, 3.0f}));
    EXPECT_EQ (horizontal.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftEdgeResizeCursor));

    std::vector<bool> doubleClicks;
    bar.onDoubleClick = [&doubleClicks] (bool vertical) { doubleClicks.push_back (vertical); };
    horizontal.onDoubleClick = bar.onDoubleClick;
    bar.mouseDoubleClick (mouseAt (bar, {3.0f, 50.0f}));
    horizontal.mouseDoubleClick (mouseAt (horizontal, {50.0f, 3.0f}));
    // The flag names the axis of the bar that was clicked, so one callback can serve both bars and
    // still tell them apart.
    EXPECT_EQ (doubleClicks, (std::vector<bool> {true, false}));
}

class ViewportWithScrollbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        content.setSize (400, 300);
        // False leaves ownership of the content with the fixture. The content is declared before
        // the viewport and so outlives it, and the viewport never holds a dangling pointer.
        viewport.setViewedComponent (&content, false);
        viewport.setBounds (0, 0, 200, 100);
    }

    juce::Component content;
    ViewportWithScrollbar viewport {true, true, "list"};
};

TEST_F (ViewportWithScrollbarTest, OverlayBarsSitInsetAndFollowTheViewWithoutMovingIt)
{
    auto& vertical = viewport.getVerticalBar();
    auto& horizontal = viewport.getHorizontalBar();
    EXPECT_EQ (viewport.getName(), "list");
    // The framework's own bar stays off and takes no room, so the view keeps its full 200 by 100
    // and the overlay bars lie on top of it.
    EXPECT_FALSE (viewport.isVerticalScrollBarShown());
    // 186 is 200 - 14: the strip is as broad as a wide bar, and the narrow 7-pixel bar sits in its
    // inner half. A wide bar therefore fills the strip from the same left edge, and without the
    // inset the narrow bar moves to 200 - 7 = 193.
    EXPECT_EQ (vertical.getBounds(), juce::Rectangle<int> (186, 0, 7, 100));
    EXPECT_EQ (horizontal.getBounds(), juce::Rectangle<int> (0, 86, 200, 7));
    EXPECT_EQ (vertical.getRangeLimit(), juce::Range<double> (0.0, 300.0));

    viewport.setViewPosition (30, 50);
    EXPECT_EQ (vertical.getCurrentRange(), juce::Range<double> (50.0, 150.0));
    EXPECT_EQ (horizontal.getCurrentRange(), juce::Range<double> (30.0, 230.0));
    // Scrollbar notifications may be delivered asynchronously. Running the message loop gives a
    // late one time to arrive, so the check below would catch a bar that pushes the view back.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (30, 50));

    viewport.setWideScrollbars (true);
    EXPECT_EQ (vertical.getBounds(), juce::Rectangle<int> (186, 0, 14, 100));
    EXPECT_EQ (horizontal.getBounds(), juce::Rectangle<int> (0, 86, 200, 14));
    EXPECT_EQ (vertical.getHandleSize(), 30.0f);
    viewport.setWideScrollbars (false);
    EXPECT_EQ (vertical.getHandleSize(), 7.0f);
    viewport.setScrollbarsInset (false);
    EXPECT_EQ (vertical.getBounds(), juce::Rectangle<int> (193, 0, 7, 100));
}

TEST_F (ViewportWithScrollbarTest, MovingABarMovesTheView)
{
    viewport.getVerticalBar().setCurrentRangeStart (120.0, juce::sendNotificationSync);
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 120));
    viewport.getHorizontalBar().setCurrentRangeStart (75.5, juce::sendNotificationSync);
    // The view moves in whole pixels, so the fraction of 75.5 is dropped, and the other axis keeps
    // its 120.
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (75, 120));

    std::vector<juce::Point<int>> areas;
    viewport.onVisibleAreaChanged = [&areas] (int x, int y) { areas.push_back ({x, y}); };
    viewport.scrollToEnd (juce::sendNotificationSync);
    // The end is content size minus view size on each axis: 400 - 200 and 300 - 100.
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (200, 200));
    // The last report alone is compared, because moving two axes may pass through a position in
    // between.
    EXPECT_EQ (areas.back(), juce::Point<int> (200, 200));
}

TEST_F (ViewportWithScrollbarTest, BarsShowOnEnterOnlyWhereTheContentIsLargerAndHideOnLeaving)
{
    auto& vertical = viewport.getVerticalBar();
    auto& horizontal = viewport.getHorizontalBar();
    viewport.setScrollbarsAutoHide (false);
    viewport.setScrollbarAlpha (1.7f);
    // Alpha above 1 is held at 1.
    EXPECT_EQ (viewport.getScrollbarAlpha(), 1.0f);
    viewport.setScrollbarAlpha (0.7f);

    // 250 is beyond the width of 200, so this counts as really leaving.
    viewport.mouseExit (mouseAt (viewport, {250.0f, 50.0f}));
    EXPECT_FALSE (vertical.isVisible());
    EXPECT_FALSE (horizontal.isVisible());

    content.setSize (150, 300); // taller, not wider
    viewport.mouseEnter (mouseAt (viewport, {50.0f, 50.0f}));
    EXPECT_TRUE (vertical.isVisible());
    // A component keeps its alpha in 8 bits, so 0.7 may come back up to about 0.004 off.
    EXPECT_NEAR (vertical.getAlpha(), 0.7f, 0.005f);
    EXPECT_FALSE (horizontal.isVisible());

    // Moving onto a child inside the viewport is no leaving.
    viewport.mouseExit (mouseAt (viewport, {50.0f, 50.0f}));
    EXPECT_TRUE (vertical.isVisible());
    viewport.mouseExit (mouseAt (viewport, {50.0f, 150.0f}));
    EXPECT_FALSE (vertical.isVisible());
    viewport.mouseEnter (mouseAt (viewport, {50.0f, 50.0f}));
    EXPECT_TRUE (vertical.isVisible());

    viewport.setShowScrollbarsOnHover (false);
    viewport.mouseExit (mouseAt (viewport, {50.0f, 150.0f}));
    // With showing on hover turned off, leaving no longer hides the bar that was visible.
    EXPECT_TRUE (vertical.isVisible());
}

TEST_F (ViewportWithScrollbarTest, PinchStepsAreSummedUntilTheyMatter)
{
    std::vector<HandleDrag> drags;
    // Pinching is reported through the same callback as a handle drag, as if the horizontal bar's
    // end handle had been pulled, so the owner needs a single zoom path.
    viewport.onScrollbarHandleDrag = [&drags] (float p, bool start, bool horizontal) {
        drags.push_back ({p, start, horizontal});
    };
    const juce::MouseEvent e = mouseAt (viewport, {10.0f, 10.0f});

    viewport.mouseMagnify (e, 1.04f); // 0.01
    viewport.mouseMagnify (e, 1.0f);  // ignored
    EXPECT_TRUE (drags.empty());
    // A step counts as (factor - 1) / 4: 0.04 gives 0.01 and 0.06 gives 0.015. The first is too
    // small to report but is kept, and the sum of 0.025 goes out.
    viewport.mouseMagnify (e, 1.06f); // 0.025 in all
    ASSERT_EQ (drags.size(), 1u);
    // 0.5 is the 200-pixel view over the 400-pixel content. Spreading the fingers lowers the share
    // shown, which zooms in.
    EXPECT_NEAR (drags[0].proportion, 0.5f - 0.025f, 1e-5f);
    EXPECT_FALSE (drags[0].isStart);
    EXPECT_TRUE (drags[0].isHorizontal);

    viewport.mouseMagnify (e, 0.96f); // a new sum: -0.01
    EXPECT_EQ (drags.size(), 1u);

    // Content without width reports nothing rather than a proportion of infinity.
    content.setSize (0, 300);
    // This step adds 0.05 to the pending -0.01, more than the sum reported above, so the silence
    // comes from the missing width and not from a step too small.
    viewport.mouseMagnify (e, 1.2f);
    EXPECT_EQ (drags.size(), 1u);
}

TEST_F (ViewportWithScrollbarTest, HandleDragsOfEitherBarReachTheOwner)
{
    std::vector<HandleDrag> drags;
    int ends = 0;
    viewport.onScrollbarHandleDrag = [&drags] (float p, bool start, bool horizontal) {
        drags.push_back ({p, start, horizontal});
    };
    viewport.onScrollbarHandleDragEnd = [&ends] { ++ends; };

    auto& horizontal = viewport.getHorizontalBar();
    render (horizontal); // paints the thumb: 0 to 100
    horizontal.mouseDown (mouseAt (horizontal, {95.0f, 3.0f}, {95.0f, 3.0f}));
    EXPECT_TRUE (viewport.isScrollbarInteracting());
    horizontal.mouseDrag (mouseAt (horizontal, {115.0f, 3.0f}, {95.0f, 3.0f}, true));
    horizontal.mouseUp (mouseAt (horizontal, {115.0f, 3.0f}, {95.0f, 3.0f}, true));
    EXPECT_FALSE (viewport.isScrollbarInteracting());
    ASSERT_EQ (drags.size(), 1u);
    // 20 pixels on a bar of 200 add 0.1 to the starting share of 0.5.
    EXPECT_NEAR (drags[0].proportion, 0.6f, 1e-5f);
    EXPECT_TRUE (drags[0].isHorizontal);
    EXPECT_EQ (ends, 1);
}

} // namespace
} // namespace Quorel::UI::Components
