/*
 * Checks how output levels get from the processor to the meter's bars, and how the search field
 * clears itself. A block of constant signal sets the processor's levels, the meter fetches them in
 * its timer callback, and painting turns them into bar lengths on a decibel scale. The tests call
 * that callback by hand, so they wait for no timer. The search field is driven through its clear
 * button, whose click arrives by the message loop.
 */
#include "ui/controls/OutputMeterComponent.h"
#include "ui/controls/SearchTextEditor.h"

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Plugin::Edition;
using Plugin::PluginAudioProcessor;

/** Runs one block of a constant signal through the audio edition, which passes its input on. */
void playBlock (PluginAudioProcessor& processor, float left, float right)
{
    // Two channels of 64 samples, the block size the callers pass to prepareToPlay.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, left);
        buffer.setSample (1, i, right);
    }
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

TEST (OutputMeterComponentTest, FollowsTheProcessorsOutputLevels)
{
    PluginAudioProcessor processor (Edition::audio());
    processor.prepareToPlay (48000.0, 64);
    OutputMeterComponent meter (processor);
    meter.setBounds (0, 0, 200, 12);
    EXPECT_TRUE (meter.isTimerRunning());
    // Integer division: 1000 / 60 gives 16 milliseconds.
    EXPECT_EQ (meter.getTimerInterval(), 1000 / 60);

    playBlock (processor, 0.5f, 0.25f);
    float left = 0.0f, right = 0.0f;
    processor.getOutputLevels (left, right);
    // Without this a silent processor would let the comparisons below pass as zero against zero.
    ASSERT_GT (left, 0.0f) << "the audio edition passes its input through";

    meter.timerCallback();
    // Compared with what the processor reports rather than with 0.5, so the test does not depend
    // on how the level is measured. Reading the levels above has not reset them.
    EXPECT_FLOAT_EQ (meter.getLeftLevel(), left);
    EXPECT_FLOAT_EQ (meter.getRightLevel(), right);

    playBlock (processor, 0.0f, 0.0f);
    meter.timerCallback();
    // One silent block and one callback take the level straight to zero; the meter adds no slow
    // fall of its own.
    EXPECT_FLOAT_EQ (meter.getLeftLevel(), 0.0f);
}

TEST (OutputMeterComponentTest, BarsAreThreePixelsHighAndFilledFromMinus60ToPlus6Decibels)
{
    PluginAudioProcessor processor (Edition::midi());
    OutputMeterComponent meter (processor);
    meter.setBounds (0, 0, 200, 12);
    // Two bars of 3 pixels are centred in 12: (12 - 6) / 2 leaves 3 above and 3 below.
    EXPECT_EQ (meter.getLeftBar(), juce::Rectangle<float> (0.0f, 3.0f, 200.0f, 3.0f));
    EXPECT_EQ (meter.getRightBar(), juce::Rectangle<float> (0.0f, 6.0f, 200.0f, 3.0f));

    struct Case
    {
        float level, fraction;
    };
    // The fraction is (dB + 60) / 66, held between 0 and 1. A level of 1.0 is 0 dB and gives 60 /
    // 66 = 0.909; 0.001 is -60 dB and gives 0; 2.0 is about +6.02 dB and is cut to 1. Zero has no
    // finite decibel value and must still give 0.
    for (const auto c :
         {Case {0.0f, 0.0f}, Case {0.001f, 0.0f}, Case {1.0f, 60.0f / 66.0f}, Case {2.0f, 1.0f}, Case {5.0f, 1.0f}})
        EXPECT_NEAR (meter.levelFraction (c.level), c.fraction, 0.002f) << c.level;

    // Five pixels cannot hold two bars of three, and both collapse to zero height.
    meter.setBounds (0, 0, 200, 5);
    EXPECT_FLOAT_EQ (meter.getLeftBar().getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (meter.getRightBar().getHeight(), 0.0f);
}

TEST (OutputMeterComponentTest, ADisabledMeterShowsEmptyTracks)
{
    PluginAudioProcessor processor (Edition::audio());
    processor.prepareToPlay (48000.0, 64);
    playBlock (processor, 2.0f, 2.0f);
    OutputMeterComponent meter (processor);
    meter.setBounds (0, 0, 100, 12);
    meter.timerCallback();

    const auto full = Style::Testing::render (meter);
    // Row 4 lies in the left bar, which covers rows 3 to 5. A level of 2.0 fills the whole width,
    // so column 95 is lit.
    EXPECT_GT (full.getPixelAt (95, 4).getAlpha(), 180) << "a full bar";

    meter.setEnabled (false);
    const auto disabled = Style::Testing::render (meter);
    // No callback has run since the full bar was drawn, so the empty track comes from the disabled
    // state and not from a lower level. A quarter of 255 is about 64.
    EXPECT_NEAR (disabled.getPixelAt (50, 4).getAlpha(), 0.25 * 255, 6) << "only the track";
}

TEST (SearchTextEditorTest, ThePlaceholderShowsOnlyWhileEmptyAndTheClearButtonReportsAFocusLoss)
{
    SearchTextEditor field ("Search...");
    field.setBounds (0, 0, 200, 28);
    EXPECT_EQ (field.getClearButton().getBounds(), juce::Rectangle<int> (174, 2, 24, 24));
    // The 24-pixel button and 2 pixels on either side of it make 28, which keeps the text from
    // running under it.
    EXPECT_EQ (field.getBorder(), juce::BorderSize<int> (0, 28, 0, 28));
    EXPECT_TRUE (field.isShowingPlaceholder());

    field.setText ("pad", false);
    EXPECT_FALSE (field.isShowingPlaceholder());

    int focusLosses = 0, changes = 0;
    field.onFocusLost = [&focusLosses] { ++focusLosses; };
    field.onTextChange = [&changes] { ++changes; };
    field.getClearButton().triggerClick();
    // JUCE delivers a triggered click asynchronously, so the field is still full until the loop
    // has run.
    UI::Testing::drainMessages();
    EXPECT_TRUE (field.isEmpty());
    EXPECT_EQ (focusLosses, 1);
    // Clearing by the button does not count as a text change; an owner learns of it through the
    // focus loss.
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (field.isShowingPlaceholder());

    // An empty field still reports the loss.
    field.getClearButton().triggerClick();
    UI::Testing::drainMessages();
    EXPECT_EQ (focusLosses, 2);
}

} // namespace
} // namespace Quorel::UI::Components
