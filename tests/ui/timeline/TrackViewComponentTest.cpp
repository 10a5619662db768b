/*
 * Checks how the view of one track sizes, zooms and scrolls its lane. Each test puts a clip or
 * chord on a track through the fixture, opens a view on that track with makeView, then compares
 * lane width, length, zoom or viewport position. Clips are placed in ticks but the transport moves
 * in quarter notes.
 */
#include "ui/timeline/TrackViewComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Base
{
namespace
{
constexpr double bar = 3840.0;

struct TrackViewComponentTest : ::testing::Test
{
    Testing::TimelineFixture fixture;

    std::unique_ptr<TrackViewComponent> makeView (const std::shared_ptr<Core::Sequencer::Track>& track, int width)
    {
        auto view = std::make_unique<TrackViewComponent> (fixture.processor(), track,
                                                          &fixture.processor().getClipSelection(), 0.0f, false);
        view->setBounds (0, 0, width, 60);
        return view;
    }

    // Renders one block after moving the transport, so that the processor has run with the new
    // position before the length is read.
    void playFrom (double quarterNotes)
    {
        fixture.processor().getTransport().setTransportPosition (quarterNotes);
        fixture.preview.render (1);
    }
};

TEST_F (TrackViewComponentTest, TheLaneShowsTheTrackAndFillsTheView)
{
    fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    const auto view = makeView (fixture.keys(), 1000);

    EXPECT_EQ (view->getTrackComponent()->getNumClips(), 1);
    EXPECT_GE (view->getLengthInTicks(), view->xToTicks (1000));
    EXPECT_GE (view->getTrackComponent()->getWidth(), 1000);
    EXPECT_EQ (view->getViewport()->getViewedComponent(), view->getTrackComponent());
}

TEST_F (TrackViewComponentTest, TheMainTrackSpansWholeBlocksOf64StepsAndGrowsPastThePlayPosition)
{
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, 10 * bar, {60, 64, 67});
    const auto view = makeView (fixture.master(), 1000);
    ASSERT_TRUE (view->isMainArrangementMaster());

    // Play position in quarter notes, then the expected length in bars. Quarter 256 is exactly the
    // end of the first 64 bars and adds nothing; 260 is one bar past it and adds a block; 520 is
    // 130 bars in, beyond 128, so 192 are needed.
    const std::pair<double, double> rows[] = {{0.0, 64}, {64 * 4.0, 64}, {64 * 4.0 + 4.0, 128}, {130 * 4.0, 192}};

    for (const auto& [position, steps] : rows)
    {
        SCOPED_TRACE (position);
        playFrom (position);
        EXPECT_EQ (view->getLengthInTicks(), steps * bar);
    }
}

TEST_F (TrackViewComponentTest, ThumbHandleZoomKeepsTheOppositeEdgeAndADoubleClickResets)
{
    fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 40 * bar);
    const auto view = makeView (fixture.keys(), 800);
    auto& viewport = *view->getViewport();
    viewport.setViewPosition (800, 0);
    // The view area ends at 800 + 800 = 1600 on a lane of 40 bars at 80 pixels, 3200 in all, so
    // this edge must stay at proportion 0.5.
    const auto right = viewport.getViewArea().getRight();

    view->zoomFromThumbHandle (0.5f, true);
    EXPECT_NE (view->getZoom(), 1.0f);
    EXPECT_NEAR ((double) viewport.getViewArea().getRight() / view->getTrackComponent()->getWidth(),
                 (double) right / 3200.0, 0.01)
        << "the start handle keeps the right edge in place";

    const auto leftProportion = (double) viewport.getViewPositionX() / view->getTrackComponent()->getWidth();
    view->zoomFromThumbHandle (0.25f, false);
    EXPECT_NEAR ((double) viewport.getViewPositionX() / view->getTrackComponent()->getWidth(), leftProportion, 0.01)
        << "the end handle keeps the left edge in place";

    viewport.onScrollbarDoubleClick (false);
    EXPECT_EQ (view->getZoom(), 1.0f);
}

TEST_F (TrackViewComponentTest, TheChordSetViewNeverZoomsWiderThan5120Pixels)
{
    auto& chordSet = *fixture.processor().getChordSetArrangement();
    fixture.addChord (chordSet, *chordSet.getMasterTrack(), 0.0, 8 * bar, {60, 64, 67});
    const auto view = makeView (chordSet.getMasterTrack(), 800);

    view->zoomFromThumbHandle (0.01f, false);
    EXPECT_LE (view->getTrackComponent()->getWidth(), 5120 + 1);
}

TEST_F (TrackViewComponentTest, TheLaneDoesNotShrinkWhileAButtonIsHeldOnIt)
{
    fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 40 * bar);
    const auto view = makeView (fixture.keys(), 800);
    const auto wide = view->getTrackComponent()->getWidth();
    bool held = true;
    // Captured by reference, so changing held later acts as the button's release without any mouse
    // event.
    view->isLaneMouseButtonDown = [&held] { return held; };

    view->setZoom (0.5f);
    EXPECT_EQ (view->getTrackComponent()->getWidth(), wide);

    held = false;
    // The zoom of 0.5 is already stored; a new layout after the release is enough to apply the
    // narrower width.
    view->resized();
    EXPECT_LT (view->getTrackComponent()->getWidth(), wide);
}

} // namespace
} // namespace Quorel::UI::Base
