/*
 * Checks the geometry and the levels of the meters beside a slider. A level passes from the source
 * to the shown level, is turned into a proportion of the decibel range, and that proportion fills
 * part of a bar. Components are only sized and queried here, never drawn.
 */
#include "ui/controls/HorizontalSliderWithMeter.h"
#include "ui/controls/VerticalSliderWithMeter.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

TEST (SliderWithMeterTest, BarsAreCentredStripsOf87Pixels)
{
    VerticalSliderWithMeter vertical (nullptr, "Volume");
    vertical.setBounds (0, 0, 30, 127);
    // The length is centred by (127 - 87) / 2 = 20. Across, two strips of 2 pixels meet at the
    // middle, 15, so they begin at 13 and 15; the horizontal slider swaps the axes.
    EXPECT_EQ (vertical.getMeterBar (0), juce::Rectangle<float> (13.0f, 20.0f, 2.0f, 87.0f));
    EXPECT_EQ (vertical.getMeterBar (1), juce::Rectangle<float> (15.0f, 20.0f, 2.0f, 87.0f));

    Core::Parameters::ParameterManager unused;
    HorizontalSliderWithMeter horizontal (unused, {}, "Threshold", -72.0f, 12.0f);
    horizontal.setBounds (0, 0, 127, 30);
    EXPECT_EQ (horizontal.getMeterBar (0), juce::Rectangle<float> (20.0f, 13.0f, 87.0f, 2.0f));
    EXPECT_EQ (horizontal.getMeterBar (1), juce::Rectangle<float> (20.0f, 15.0f, 87.0f, 2.0f));
}

TEST (SliderWithMeterTest, LevelsFillTheBarsThroughTheDecibelRange)
{
    VerticalSliderWithMeter fader (nullptr, "Volume");
    fader.setBounds (0, 0, 30, 127);

    struct Case
    {
        // Levels are linear gains: 0.0005 is about -66 dB and falls below the range, 2.0 is just
        // over +6 dB and fills the bar, and a negative gain counts as silence.
        float level, proportion;
    };
    // -60 to +6 dB: 0 dB lies at 60/66 of the bar.
    for (const auto c : {Case {0.0f, 0.0f}, Case {-1.0f, 0.0f}, Case {0.0005f, 0.0f}, Case {1.0f, 60.0f / 66.0f},
                         Case {2.0f, 1.0f}, Case {8.0f, 1.0f}})
    {
        SCOPED_TRACE (c.level);
        EXPECT_NEAR (fader.levelProportion (c.level), c.proportion, 0.002f);
    }

    // Bars grow from the bottom.
    const auto full = fader.getFilledBar (0, 2.0f), empty = fader.getFilledBar (1, 0.0f);
    EXPECT_EQ (full, fader.getMeterBar (0));
    EXPECT_FLOAT_EQ (empty.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (empty.getY(), fader.getMeterBar (1).getBottom());
}

TEST (SliderWithMeterTest, ShownLevelsComeFromTheSourceOrStandInAndAreZeroWhileDisabled)
{
    VerticalSliderWithMeter fader (nullptr, "Volume");
    // Without a levelSource the two channels show fixed levels.
    EXPECT_FLOAT_EQ (fader.getShownLevel (0), 0.5f);
    EXPECT_FLOAT_EQ (fader.getShownLevel (1), 0.4f);

    float levels[2] = {0.25f, 0.75f};
    // The lambda holds the array by reference, so later writes to levels reach the fader.
    fader.levelSource = [&levels] (int channel) { return levels[channel]; };
    EXPECT_FLOAT_EQ (fader.getShownLevel (1), 0.75f);

    // Calling the timer callback by hand updates the last level without waiting for a real timer.
    fader.timerCallback (SliderWithMeter::meterTimerId);
    EXPECT_FLOAT_EQ (fader.getLastLevel (0), 0.25f);
    levels[0] = 0.5f;
    fader.timerCallback (SliderWithMeter::meterTimerId);
    EXPECT_FLOAT_EQ (fader.getLastLevel (0), 0.5f);

    fader.setEnabled (false);
    fader.timerCallback (SliderWithMeter::meterTimerId);
    // The source still delivers 0.5 and 0.75 here; being disabled overrides it.
    EXPECT_FLOAT_EQ (fader.getLastLevel (0), 0.0f);
    EXPECT_FLOAT_EQ (fader.getShownLevel (1), 0.0f);
}

} // namespace
} // namespace Quorel::UI::Components
