/*
 * Drives the bar ruler with made-up mouse events and checks the loop, the play position, the
 * labels and the painted pixels. At zoom 1 the test timeline gives a bar 80 pixels, so a quarter
 * note is 20 and the expected values can be worked out from x. Loop changes made on the transport
 * are followed by dispatchPendingNotifications() before the ruler is used or painted.
 */
#include "ui/timeline/TrackViewTimeline.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
struct TrackViewTimelineTest : ::testing::Test
{
    TrackViewTimelineTest()
    {
        transport().setLoopPointInQuarterNotes (4.0f, 8.0f); // bar 2 to bar 3: x 80 to 160
        transport().dispatchPendingNotifications();
        ruler.setBounds (0, 0, 1290, 30);
    }

    Testing::TimelineFixture fixture;
    // Declared before the ruler, which holds a pointer to it, so that it is built first and
    // destroyed last.
    Testing::TestTimeline timeline {fixture.processor()};
    TrackViewTimeline ruler {&timeline, fixture.processor()};

    ::Quorel::Playback::Transport& transport() { return fixture.processor().getTransport(); }
    std::pair<float, float> loop()
    {
        transport().dispatchPendingNotifications();
        return transport().getLoopPointsInQuarterNotes();
    }

    // x is where the mouse is now and downX where the press began; the event counts as dragged as
    // soon as the two differ.
    juce::MouseEvent at (float x, float downX)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, 10.0f},
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &ruler, &ruler,
                                 now, {downX, 10.0f}, now, 1, x != downX);
    }

    // Presses at from, passes through each move and releases at the last one. With no moves it
    // releases where it pressed, which is a click.
    void drag (float from, std::initializer_list<float> moves)
    {
        ruler.mouseDown (at (from, from));

        for (const auto x : moves)
            ruler.mouseDrag (at (x, from));

        ruler.mouseUp (at (moves.size() > 0 ? *(moves.end() - 1) : from, from));
    }
};

TEST_F (TrackViewTimelineTest, HandlesAre20PixelsWideAndSlimmerInStyle0)
{
    auto [start, end] = ruler.getLoopHandles();
    // Each handle is centred on its loop point: 80 - 10 = 70 and 160 - 10 = 150.
    EXPECT_EQ (start, juce::Rectangle<float> (70, 0, 20, 30));
    EXPECT_EQ (end, juce::Rectangle<float> (150, 0, 20, 30));

    ruler.setStyle (0);
    std::tie (start, end) = ruler.getLoopHandles();
    EXPECT_EQ (start, juce::Rectangle<float> (70, 2, 20, 26));
    // The loop area reaches to the outer edge of the end handle, 150 + 20 = 170, and includes that
    // pixel.
    EXPECT_TRUE (ruler.isInLoopArea (170));
    EXPECT_FALSE (ruler.isInLoopArea (171));
}

TEST_F (TrackViewTimelineTest, LoopDragsMoveTheTransportsLoopWithoutCrossingOrPassingZero)
{
    struct Row
    {
        const char* name;
        float from;
        std::initializer_list<float> moves;
        std::pair<float, float> expected;
    };

    // With 20 pixels to a quarter note, dragging the start to 120 gives 6; going on to 200 would
    // give 10, past the end at 8, so it stays at 6. Dragging the whole loop from 120 to 80 moves
    // it by -2 to 2 and 6; going on to 0 would put its start at -2, so it stays there.
    const Row rows[] = {
        {"the start handle moves the start", 80, {40}, {2.0f, 8.0f}},
        {"the end handle moves the end", 160, {240}, {4.0f, 12.0f}},
        {"the start never passes the end", 80, {120, 200}, {6.0f, 8.0f}},
        {"the whole loop moves by the drag", 120, {200}, {8.0f, 12.0f}},
        {"the whole loop stops at zero", 120, {80, 0}, {2.0f, 6.0f}},
    };

    fixture.setGrid (-2.0f); // a quarter note: 20 pixels

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Put back for each row, as the drag before it has moved the loop.
        transport().setLoopPointInQuarterNotes (4.0f, 8.0f);
        transport().dispatchPendingNotifications();
        drag (row.from, row.moves);
        EXPECT_EQ (loop(), row.expected);
    }
}

TEST_F (TrackViewTimelineTest, OverlappingHandlesArePickedByDistance)
{
    transport().setLoopPointInQuarterNotes (4.0f, 4.5f); // handles at 80 and 90 overlap
    transport().dispatchPendingNotifications();

    // Both handles cover 83, but it lies 3 pixels from the start point at 80 and 7 from the end
    // point at 90, so mode 0, the start, wins. At 87 the distances swap and mode 1 is chosen;
    // after the release the mode is 3.
    ruler.mouseDown (at (83, 83));
    EXPECT_EQ (ruler.getDragMode(), 0);
    ruler.mouseUp (at (83, 83));
    ruler.mouseDown (at (87, 87));
    EXPECT_EQ (ruler.getDragMode(), 1);
    ruler.mouseUp (at (90, 87));
    EXPECT_EQ (ruler.getDragMode(), 3);
}

TEST_F (TrackViewTimelineTest, AClickSetsTheSnappedPlayPositionAndAHandleDragDoesNot)
{
    fixture.setGrid (-2.0f);
    ruler.mouseDown (at (407, 407));
    ruler.mouseUp (at (407, 407));
    fixture.preview.render (1);
    // 407 / 20 is 20.35 quarter notes, which the quarter-note grid snaps to 20.
    EXPECT_DOUBLE_EQ (transport().getCurrentPositionInQuarterNotes(), 20.0);

    drag (80, {60});
    fixture.preview.render (1);
    EXPECT_DOUBLE_EQ (transport().getCurrentPositionInQuarterNotes(), 20.0);
}

TEST_F (TrackViewTimelineTest, LabelsAndTicksFollowTheZoom)
{
    EXPECT_EQ (ruler.getLabelEvery(), 1) << "80 pixels per bar numbers every bar";
    // Zoom and the expected number of subdivisions; the bar width behind each row is 80 times the
    // zoom, from 80 to 200 pixels.
    const std::pair<float, int> subdivisions[] = {{1.0f, 0}, {1.2f, 1}, {1.5f, 1}, {1.8f, 2}, {2.0f, 2}, {2.5f, 4}};

    for (const auto& [zoom, count] : subdivisions)
    {
        timeline.setZoom (zoom);
        EXPECT_EQ (ruler.getSubdivisions(), count) << zoom;
    }

    timeline.setZoom (0.25f);
    EXPECT_EQ (ruler.getLabelEvery(), 3) << "20 pixels per bar numbers bars 1, 4, 7 ...";
}

TEST_F (TrackViewTimelineTest, PaintsTheLoopAreaAndBarLinesInEachStyle)
{
    transport().setIsLooping (false);
    transport().dispatchPendingNotifications();
    auto image = ruler.createComponentSnapshot (ruler.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xFF1F1F1F)) << "style 1 fills its background";
    // x = 240 is three bars in, clear of the loop from 80 to 160; x = 120 below is the loop's
    // middle.
    EXPECT_EQ (image.getPixelAt (240, 5), juce::Colour (0xFF595959)) << "a bar line outside the loop";
    EXPECT_GT (image.getPixelAt (120, 5).getBrightness(), juce::Colour (0xFF1F1F1F).getBrightness())
        << "the loop area is lighter";

    ruler.setStyle (0);
    image = ruler.createComponentSnapshot (ruler.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (240, 5), juce::Colour (0xFF888888)) << "style 0 bar lines are grey 136";
}

} // namespace
} // namespace Quorel::UI::Components
