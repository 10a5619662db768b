/*
 * Checks the arithmetic that turns ticks into pixels and back, the snapping to the grid, the zoom
 * that fits content to a width, and the rectangle handling of FloatBoundsComponent. TestTimeline
 * supplies a content length and counts callbacks, while the metre comes either from a direct
 * onTimeSignatureChanged call or from the transport. The numbers rest on 960 ticks per quarter
 * note and a step of one bar that is 80 px wide at zoom 1.
 */
#include "ui/timeline/ITimeline.h"
#include "ui/timeline/FloatBoundsComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
using Testing::TestTimeline;
using Testing::TimelineFixture;

struct ITimelineTest : ::testing::Test
{
    TimelineFixture fixture;
    // Built from the fixture's processor, so it must stay declared after the fixture.
    TestTimeline timeline {fixture.processor()};
};

TEST_F (ITimelineTest, MapsTicksAndPixelsBothWays)
{
    struct Row
    {
        const char* name;
        int numerator, denominator;
        float zoom;
        double ticks;
        float x;
        double ticksOfX;
    };
    // A bar holds numerator * 3840 / denominator ticks, so 3/4 and 6/8 both give 2880. At zoom
    // 1.01 the two directions differ: ticksToX uses the step rounded from 80.8 to 81 px, but
    // xToTicks divides by 80.8, so 81 px comes back as about 3849.5 ticks instead of 3840.
    const Row rows[] {
        {"one bar of 4/4 at zoom 1", 4, 4, 1.0f, 3840.0, 80.0f, 3840.0},
        {"zoom 1.01 rounds the step to 81 px", 4, 4, 1.01f, 3840.0, 81.0f, 3840.0 / 80.8 * 81.0},
        {"a bar of 3/4 is 2880 ticks", 3, 4, 1.0f, 2880.0, 80.0f, 2880.0},
        {"a bar of 6/8 is 2880 ticks", 6, 8, 1.0f, 2880.0, 80.0f, 2880.0},
        {"half a bar at zoom 2", 4, 4, 2.0f, 1920.0, 80.0f, 1920.0},
        {"a zero numerator maps to 0", 0, 4, 1.0f, 3840.0, 0.0f, 0.0},
        {"a zero denominator maps to 0", 4, 0, 1.0f, 3840.0, 0.0f, 0.0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        timeline.onTimeSignatureChanged (row.numerator, row.denominator);
        timeline.setZoom (row.zoom);
        EXPECT_FLOAT_EQ (timeline.ticksToX (row.ticks), row.x);
        EXPECT_NEAR (timeline.xToTicks (row.x), row.ticksOfX, 1e-3);
    }

    timeline.onTimeSignatureChanged (4, 4);
    timeline.setZoom (1.0f);
    EXPECT_EQ (timeline.xToTicks (-10.0f), 0.0) << "negative x is clamped";
    EXPECT_EQ (timeline.xToTicks (40), 1920.0);
    // 1000 / 3840 * 80 is 20.83, which rounds to 21.
    EXPECT_EQ (timeline.ticksToXRounded (1000.0), 21);
}

TEST_F (ITimelineTest, SnapsToTheDrawnGridInEveryMetre)
{
    struct Row
    {
        const char* name;
        int numerator, denominator;
        float grid, x, snappedX;
        double snappedTicks;
    };
    // In 4/4 a 1/4 cell is 20 px, so 29 is 1.45 cells and goes to 20, while 30 is 1.5 cells and
    // goes to 40. In 3/4 a quarter is a third of the bar, 26.67 px, so 30 goes to 26.67 and not to
    // a quarter of the bar at 20.
    const Row rows[] {
        {"4/4, 1 bar", 4, 4, 0.0f, 50.0f, 80.0f, 3840.0},
        {"4/4, 1/4", 4, 4, -2.0f, 29.0f, 20.0f, 960.0},
        {"a tie goes to the upper line", 4, 4, -2.0f, 30.0f, 40.0f, 1920.0},
        {"3/4, 1 bar is the whole bar", 3, 4, 0.0f, 100.0f, 80.0f, 2880.0},
        {"3/4, 1/4 is one quarter note", 3, 4, -2.0f, 30.0f, 80.0f / 3.0f, 960.0},
        {"6/8, 1/8 is one eighth note", 6, 8, -3.0f, 14.0f, 80.0f / 6.0f, 480.0},
        {"4/4, 1/16", 4, 4, -4.0f, 6.0f, 5.0f, 240.0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        timeline.onTimeSignatureChanged (row.numerator, row.denominator);
        fixture.setGrid (row.grid);
        EXPECT_NEAR (timeline.snapXToGrid (row.x), row.snappedX, 1e-4);
        // A snapped position lands on the line that is drawn, not on the metre-blind 2^g bar grid.
        EXPECT_NEAR (timeline.xToSnappedTicks (row.x), row.snappedTicks, 1e-3);
        // The second argument divides the ticks: 960 snapped ticks at 960 per unit give 1.0.
        EXPECT_NEAR (timeline.xToSnappedTime (row.x, 960.0), row.snappedTicks / 960.0, 1e-6);
    }
}

TEST_F (ITimelineTest, RoundsTicksToTheGridCell)
{
    fixture.setGrid (-2.0f);
    timeline.onTimeSignatureChanged (3, 4);
    EXPECT_NEAR (timeline.getGridTicks(), 960.0, 1e-3);
    EXPECT_NEAR (timeline.roundTicksToGrid (1000.0), 960.0, 1e-3);
    // 1440 / 960 is exactly 1.5 cells and becomes 2 cells, 1920 ticks.
    EXPECT_NEAR (timeline.roundTicksToGrid (1440.0), 1920.0, 1e-3) << "halves go away from zero";

    timeline.onTimeSignatureChanged (4, 4);
    fixture.setGrid (0.0f);
    // With a whole-bar cell, 2000 / 3840 is 0.52 and rounds up to one bar.
    EXPECT_EQ (timeline.roundTicksToGrid (2000.0), 3840.0);
}

TEST (RoundToMultiple, RoundsHalvesAwayFromZeroAndKeepsTheValueForAZeroMultiple)
{
    // A multiple of zero returns the value itself, since there is nothing to divide by. Below, 7 /
    // 2 = 3.5 becomes 4 and gives 8, and -3 / 2 = -1.5 becomes -2 and gives -4.
    EXPECT_EQ (roundToMultiple (7.0, 0.0), 7.0);
    EXPECT_EQ (roundToMultiple (7.0, 2.0), 8.0);
    EXPECT_EQ (roundToMultiple (-3.0, 2.0), -4.0);
    EXPECT_EQ (roundToMultiple (5.2, 2.0), 6.0);
}

TEST_F (ITimelineTest, ZoomToFitFillsTheWidth)
{
    // Four bars of 80 px are 320 px wide at zoom 1, so 640 px needs zoom 2. Empty content counts
    // as 20 px, so 1000 / 20 gives 50.
    timeline.length = 3840.0 * 4;
    timeline.zoomToFit (640.0f);
    EXPECT_FLOAT_EQ (timeline.getZoom(), 2.0f);
    timeline.zoomToFit (50.0f);
    EXPECT_FLOAT_EQ (timeline.getZoom(), 100.0f / 320.0f) << "a width below 100 counts as 100";

    timeline.length = 0.0;
    timeline.zoomToFit (1000.0f);
    EXPECT_FLOAT_EQ (timeline.getZoom(), 50.0f) << "empty content counts as 20 px";
}

TEST_F (ITimelineTest, TotalsAddTheExtraStepsAndFollowTheChordDuration)
{
    // One extra step adds a bar: 3840 + 3840 = 7680 ticks, or 160 px. getTotalWidth returns the
    // larger of that and its argument, so 100 gives 160 and 400 stays 400.
    TestTimeline withExtra (fixture.processor(), 80, 1.0f);
    withExtra.length = 3840.0;
    EXPECT_EQ (withExtra.getTotalTicks(), 7680.0);
    EXPECT_FLOAT_EQ (withExtra.getTotalWidth (100.0f), 160.0f);
    EXPECT_FLOAT_EQ (withExtra.getTotalWidth (400.0f), 400.0f);

    // With the last flag set, a step is the chord preview duration in beats times 960 ticks
    // instead of a bar.
    TestTimeline byDivision (fixture.processor(), 80, 0.0f, true);
    EXPECT_EQ (byDivision.getTicksPerStep(), 960.0 * fixture.processor().getChordPreviewDurationBeats());
}

TEST_F (ITimelineTest, FollowsTheTransportsMetre)
{
    fixture.processor().getTransport().setTimeSignature (3, 4, true);
    // The metre change reaches the timeline through the message queue, so it has to be drained
    // before the checks.
    Testing::drainMessages();
    EXPECT_EQ (timeline.getNumerator(), 3);
    EXPECT_GE (timeline.changes, 1);
    // Every metre change is matched by one layout call.
    EXPECT_EQ (timeline.layouts, timeline.changes);
    EXPECT_EQ (timeline.getTicksPerStep(), 2880.0);
    // Puts the transport back to 4/4 and delivers that change while the timeline still exists.
    fixture.processor().getTransport().setTimeSignature (4, 4, true);
    Testing::drainMessages();
}

TEST (FloatBoundsComponent, KeepsTheFractionalRectangleInsideAOnePixelLargerBox)
{
    FloatBoundsComponent component;
    component.setFloatBounds ({10.4f, 20.6f, 30.2f, 40.4f});
    // Adding a pixel on each side and rounding gives x 9.4 to 9, y 19.6 to 20, width 32.2 to 32
    // and height 42.4 to 42. The local rectangle keeps the remainder: 10.4 - 9 = 1.4 and 20.6 - 20
    // = 0.6.
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (9, 20, 32, 42));
    EXPECT_EQ (component.getFloatBounds(), juce::Rectangle<float> (10.4f, 20.6f, 30.2f, 40.4f));
    EXPECT_NEAR (component.getFloatLocalBounds().getX(), 1.4f, 1e-5f);
    EXPECT_NEAR (component.getFloatLocalBounds().getY(), 0.6f, 1e-5f);

    component.setFloatBounds ({0.0f, 0.0f, -5.0f, 3.0f});
    EXPECT_EQ (component.getWidth(), 0) << "a negative width gives an empty box";
}

} // namespace
} // namespace Quorel::UI::Utility
