/*
 * Checks a three-part page switch that is tied to one parameter. A click writes the parameter, and
 * the selection is taken from it, so changes made elsewhere show up as well. The geometry is
 * tested with exact pixel edges because the drawn segments overlap while the clickable areas must
 * not.
 */
#include "ui/shell/ThreeWayToggle.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Components
{
namespace
{
using UI::Testing::mouse;

// The toggle holds on to the processor's parameter manager, so the processor is declared before it
// and destroyed after it.
class ThreeWayToggleTest : public ::testing::Test
{
protected:
    ThreeWayToggleTest() { toggle.setBounds (0, 0, 374, 44); }

    int tabs() { return (int) processor.getParameterManager().getValue ("main_tabs"); }

    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    ThreeWayToggle toggle {processor.getParameterManager(), "main_tabs"};
};

TEST_F (ThreeWayToggleTest, SegmentsOverlapWhileTheirHitAreasFollowEachOtherWithoutAGap)
{
    // (374 - 14) / 3 = 120 per step.
    EXPECT_EQ (toggle.getSegmentBounds (0), juce::Rectangle<float> (0, 0, 134, 44));
    EXPECT_EQ (toggle.getSegmentBounds (1), juce::Rectangle<float> (120, 0, 134, 44));
    EXPECT_EQ (toggle.getSegmentBounds (2), juce::Rectangle<float> (240, 0, 134, 44));

    // Neighbouring segments share 134 - 120 = 14 pixels, and each hit area gives up 7 at either
    // end: 7 to 127, 127 to 247 and 247 to 367.
    for (int segment = 0; segment < 2; ++segment)
        EXPECT_EQ (toggle.getHitBounds (segment).getRight(), toggle.getHitBounds (segment + 1).getX());

    struct Case
    {
        float x;
        int segment;
    };
    // The left edge belongs to a hit area and the right edge to the next one, so 127.0 is already
    // segment 1. The outer 7 pixels on both sides belong to no segment and give -1.
    const Case cases[] = {{0.0f, -1},  {6.9f, -1},  {7.0f, 0},   {126.9f, 0},  {127.0f, 1},
                          {246.9f, 1}, {247.0f, 2}, {366.9f, 2}, {367.0f, -1}, {373.0f, -1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (toggle.segmentAt ({c.x, 20.0f}), c.segment);
    }
}

TEST_F (ThreeWayToggleTest, AClickSetsTheParameterAndTheSelectionFollowsTheParameter)
{
    toggle.mouseDown (mouse (toggle, {300.0f, 20.0f}));
    EXPECT_EQ (tabs(), 2);
    EXPECT_EQ (toggle.getSelectedIndex(), 2);

    // This lies in the left margin, so the parameter keeps its value.
    toggle.mouseDown (mouse (toggle, {2.0f, 20.0f}));
    EXPECT_EQ (tabs(), 2);

    processor.getParameterManager().setValue ("main_tabs", Core::Parameters::AttachmentValue (1), false);
    // On the message thread the selection follows at once, without running any queued messages.
    EXPECT_EQ (toggle.getSelectedIndex(), 1);
}

TEST_F (ThreeWayToggleTest, AChangeFromAnotherThreadReachesTheSelectionThroughTheMessageThread)
{
    std::thread other (
        [this]
        { processor.getParameterManager().setValue ("main_tabs", Core::Parameters::AttachmentValue (2), false); });
    // After the join the parameter is surely set, yet the selection may only change on the message
    // thread, so it stays at 0 until the queue is run.
    other.join();

    EXPECT_EQ (toggle.getSelectedIndex(), 0);
    UI::Testing::drainMessages();
    EXPECT_EQ (toggle.getSelectedIndex(), 2);
}

TEST_F (ThreeWayToggleTest, TheTooltipNamesThePageUnderThePointer)
{
    toggle.mouseMove (mouse (toggle, {190.0f, 20.0f}));
    EXPECT_EQ (toggle.getTooltip(), "Navigate to Quorel's Create page");
    // At 370 the pointer is past the last hit area, which ends at 367, so the previous tooltip is
    // kept and not cleared.
    toggle.mouseMove (mouse (toggle, {370.0f, 20.0f}));
    EXPECT_EQ (toggle.getTooltip(), "Navigate to Quorel's Create page");
}

} // namespace
} // namespace Quorel::UI::Components
