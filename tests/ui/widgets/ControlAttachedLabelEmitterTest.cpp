/*
 * Checks the emitter that lets a label show a control's name at rest and its value while the
 * control is being worked. A recording listener collects each text in order, so the tests compare
 * whole histories, and most ticks are made by calling timerCallback() directly instead of waiting.
 */
#include "ui/widgets/ControlAttachedLabelEmitter.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{

// Keeps repeated texts too, so an unwanted second notification would show up in the comparison.
struct RecordingLabel : ControlAttachedLabelEmitter::Listener
{
    void controlLabelTextChanged (const juce::String& text) override { shown.add (text); }
    juce::StringArray shown;
};

class ControlAttachedLabelEmitterTest : public ::testing::Test
{
protected:
    ControlAttachedLabelEmitter emitter {"Attack", 500.0f};
    RecordingLabel label;
};

TEST_F (ControlAttachedLabelEmitterTest, ANewListenerHearsWhatIsShownNowAndIsAddedOnce)
{
    emitter.addListener (&label);
    emitter.addListener (&label);
    EXPECT_EQ (label.shown, juce::StringArray ("Attack"));

    emitter.setValueText ("20 ms");
    emitter.beginValueDisplay();
    RecordingLabel late;
    emitter.addListener (&late);
    EXPECT_EQ (late.shown, juce::StringArray ("20 ms"));
    EXPECT_EQ (label.shown, juce::StringArray ("Attack", "20 ms"));
    // late is a local and ends before the fixture's emitter, so it is taken off the list first.
    emitter.removeListener (&late);
}

TEST_F (ControlAttachedLabelEmitterTest, ValueShowsWhileWorkingAndTheNameReturnsAtTheNextTick)
{
    emitter.addListener (&label);
    emitter.setValueText ("10 ms"); // stored while idle, not shown
    EXPECT_EQ (label.shown, juce::StringArray ("Attack"));

    // Beginning the display sends the value stored while idle, which is why "10 ms" comes before
    // "12 ms" in the history.
    emitter.beginValueDisplay();
    emitter.setValueText ("12 ms");
    EXPECT_TRUE (emitter.isTimerRunning());
    emitter.timerCallback(); // a tick while the value shows changes nothing
    EXPECT_EQ (label.shown, juce::StringArray ("Attack", "10 ms", "12 ms"));

    emitter.endValueDisplay();
    // Ending the display sends nothing by itself; the name follows with the tick below, which also
    // stops the timer.
    EXPECT_EQ (label.shown.size(), 3);
    emitter.timerCallback();
    EXPECT_EQ (label.shown, juce::StringArray ("Attack", "10 ms", "12 ms", "Attack"));
    EXPECT_FALSE (emitter.isTimerRunning());
}

TEST_F (ControlAttachedLabelEmitterTest, TheNameComesBackWithinTheHoldTime)
{
    ControlAttachedLabelEmitter quick ("Pan", 30.0f);
    quick.addListener (&label);
    quick.setValueText ("L 20");
    quick.beginValueDisplay();
    quick.endValueDisplay();
    EXPECT_EQ (label.shown.size(), 2);

    // The 300 ms wait is ten times the 30 given to the emitter, so a real timer tick has ample
    // time to arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (label.shown, juce::StringArray ("Pan", "L 20", "Pan"));
    EXPECT_FALSE (quick.isTimerRunning());
}

} // namespace
} // namespace Quorel::UI::Utility
