/*
 * Checks the fader that swings a component's alpha between full and a given low value. The tests
 * start a fade with pulse (true), let real time pass in the message loop and read the alpha back,
 * so the waits must be long enough for a fade to end or short enough to catch it midway.
 */
#include "ui/widgets/ComponentFader.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

// Runs the message loop rather than sleeping, as JUCE timers are delivered on it and a blocked
// thread would never advance the fade.
void waitMs (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

class ComponentFaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        target.setBounds (0, 0, 20, 20);
        target.setVisible (true);
        // Neither 1.0 nor a low alpha used here, so a reading of 1.0 after construction shows that
        // the fader set it.
        target.setAlpha (0.3f);
    }

    juce::Component target;
};

TEST_F (ComponentFaderTest, SwingsBetweenTheTwoAlphasAndDoesNotRestartARunningFade)
{
    ComponentFader fader (target, 0.2f);
    EXPECT_FLOAT_EQ (target.getAlpha(), 1.0f);

    fader.pulse (true);
    EXPECT_TRUE (fader.isFading());
    waitMs (200);
    const float midway = target.getAlpha();
    EXPECT_LT (midway, 1.0f);
    EXPECT_GT (midway, 0.2f);

    fader.pulse (true); // still fading down: ignored
    waitMs (700);
    EXPECT_NEAR (target.getAlpha(), 0.2f, 0.01f);
    EXPECT_FALSE (fader.isFading());

    // The last fade ended at the low alpha, so this pulse goes up.
    fader.pulse (true);
    waitMs (750);
    EXPECT_NEAR (target.getAlpha(), 1.0f, 0.01f);
}

TEST_F (ComponentFaderTest, StoppingCancelsTheFadeAtFullAlpha)
{
    ComponentFader fader (target, 0.0f);
    fader.pulse (true);
    waitMs (200);
    fader.pulse (false);
    EXPECT_FALSE (fader.isFading());
    EXPECT_FLOAT_EQ (target.getAlpha(), 1.0f);
    waitMs (100);
    EXPECT_FLOAT_EQ (target.getAlpha(), 1.0f);

    // The next pulse fades down again from full alpha.
    fader.pulse (true);
    EXPECT_TRUE (fader.isFading());
}

TEST_F (ComponentFaderTest, AHiddenTargetIsResetToFullAlpha)
{
    ComponentFader fader (target, 0.0f);
    fader.pulse (true);
    waitMs (700);
    EXPECT_NEAR (target.getAlpha(), 0.0f, 0.01f);

    target.setVisible (false);
    fader.pulse (false);
    EXPECT_FLOAT_EQ (target.getAlpha(), 1.0f);
}

} // namespace
} // namespace Quorel::UI::Components
