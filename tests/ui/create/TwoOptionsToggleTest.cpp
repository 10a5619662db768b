/*
 * Tests the two-option pill switch, from its geometry through presses and parameter changes to its
 * tooltip and painting, and then two small image buttons. A press turns a position into a state
 * and writes it to the parameter; a parameter change travels the other way, at once on the message
 * thread and through the message loop from any other. Several tests use that delay on purpose to
 * let the parameter and the toggle disagree. The image buttons need no processor, so their test
 * stands outside the fixture.
 */
#include "ui/create/TwoOptionsToggle.h"

#include "tests/ui/create/CreateTestSupport.h"
#include "ui/create/ClearButton.h"
#include "ui/create/RadioToggle.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Components
{
namespace
{
using Testing::createMouseEvent;

class TwoOptionsToggleTest : public ::testing::Test
{
protected:
    TwoOptionsToggleTest() { toggle.setBounds (0, 0, 100, 28); }

    Plugin::PluginAudioProcessor& processor() { return *host.processor; }
    float mode() { return Testing::parameter (processor(), Testing::Ids::noteEditMode); }

    Testing::PreviewProcessor host;
    // Declared after host because its initialiser needs the processor.
    TwoOptionsToggle toggle {processor(), Testing::Ids::noteEditMode};
};

TEST_F (TwoOptionsToggleTest, SplitsThePillAtFortyFivePercent)
{
    // A border of 1 on each side turns 100 x 28 into 98 x 26. The left option takes 0.45 * 98 =
    // 44.1, so the right one starts at 1 + 44.1 = 45.1 and takes the remaining 53.9.
    EXPECT_FLOAT_EQ (toggle.getLeftArea().getX(), 1.0f);
    EXPECT_FLOAT_EQ (toggle.getLeftArea().getWidth(), 44.1f);
    EXPECT_FLOAT_EQ (toggle.getRightArea().getX(), 45.1f);
    EXPECT_FLOAT_EQ (toggle.getRightArea().getWidth(), 53.9f);
    EXPECT_FLOAT_EQ (toggle.getRightArea().getHeight(), 26.0f);

    // The border alone uses up a 1 x 1 toggle, so both areas must come out empty.
    toggle.setBounds (0, 0, 1, 1);
    EXPECT_TRUE (toggle.getLeftArea().isEmpty());
    EXPECT_TRUE (toggle.getRightArea().isEmpty());
}

TEST_F (TwoOptionsToggleTest, APressChoosesTheOptionUnderItAndAlwaysWrites)
{
    struct Case
    {
        juce::Point<float> at;
        bool state;
        const char* why;
    };
    // Order matters, as presses outside both options expect the state left by the case before. The
    // options span y 1 up to, but not including, 27, so {60, 27} misses them and the state stays
    // true. The first left press turns it false and the last case repeats that choice.
    const Case cases[] = {
        {{60.0f, 14.0f}, true, "right option"},
        {{0.0f, 14.0f}, true, "the border keeps the state"},
        {{45.1f, 14.0f}, true, "the right option starts where the left one ends"},
        {{60.0f, 27.0f}, true, "below the options"},
        {{1.0f, 1.0f}, false, "left option, its top-left corner"},
        {{20.0f, 14.0f}, false, "the chosen option again"},
    };

    for (const auto& c : cases)
    {
        // The parameter says the opposite behind the toggle's back (a change it has not heard of
        // yet), so that every press is seen writing its state.
        std::thread (
            [&]
            {
                // For an expected state of true the parameter is set to 0 here, and the press must
                // bring it back to 1. No message loop runs in between, so the toggle still holds
                // its earlier state when pressed.
                processor().getParameterManager().setValue (
                    Testing::Ids::noteEditMode, Core::Parameters::AttachmentValue (c.state ? 0.0f : 1.0f), false);
            })
            .join();

        toggle.mouseDown (createMouseEvent (toggle, c.at));
        EXPECT_EQ (toggle.getState(), c.state) << c.why;
        EXPECT_EQ (mode(), c.state ? 1.0f : 0.0f) << c.why;
    }
}

TEST_F (TwoOptionsToggleTest, FollowsTheParameter)
{
    Testing::setParameter (processor(), Testing::Ids::noteEditMode, 1.0f);
    EXPECT_TRUE (toggle.getState()) << "on the message thread at once";

    std::thread (
        [this]
        {
            processor().getParameterManager().setValue (Testing::Ids::noteEditMode,
                                                        Core::Parameters::AttachmentValue (0.0f), false);
        })
        .join();
    // The write has finished by now, but its notification is still queued; the 20 ms of message
    // loop below deliver it.
    EXPECT_TRUE (toggle.getState()) << "off the message thread only once the message thread has it";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (toggle.getState());

    // Raised to 1 first, so that the unbound toggle's false cannot come from the parameter.
    Testing::setParameter (processor(), Testing::Ids::noteEditMode, 1.0f);
    TwoOptionsToggle unbound {processor(), {}};
    EXPECT_FALSE (unbound.getState()) << "an empty id reads 0";
}

TEST_F (TwoOptionsToggleTest, TooltipTellsWhatTheOptionUnderTheMouseShows)
{
    // Moves without a press are enough: the tooltip depends on the option under the mouse, not on
    // the chosen one. The point {0, 0} lies on the border, outside both options.
    toggle.mouseMove (createMouseEvent (toggle, {10.0f, 10.0f}));
    EXPECT_EQ (toggle.getTooltip(), "Display/edit notes of selected Main Track chord on keyboard");
    toggle.mouseMove (createMouseEvent (toggle, {70.0f, 10.0f}));
    EXPECT_EQ (toggle.getTooltip(), "Display/edit note velocity of selected Main Track chord on keyboard");
    toggle.mouseMove (createMouseEvent (toggle, {0.0f, 0.0f}));
    EXPECT_EQ (toggle.getTooltip(), "Display/edit note velocity of selected Main Track chord on keyboard")
        << "the border keeps the last tooltip";
}

TEST_F (TwoOptionsToggleTest, ChosenOptionIsFilledWithTheAccent)
{
    Testing::setParameter (processor(), Testing::Ids::noteEditMode, 1.0f);
    const auto image = Testing::render (toggle);
    // With the split at x 45.1, pixel 50 belongs to the right option and pixel 20 to the left.
    EXPECT_EQ (image.getPixelAt (50, 4), juce::Colour (0xff5eadb2)) << "Velocity chosen";
    EXPECT_NE (image.getPixelAt (20, 5), juce::Colour (0xff5eadb2));
}

// The clear cross and the radio images cover only their boxes.
TEST (CreateImageButtonsTest, DrawOnlyInsideTheirBoxes)
{
    ClearButton clear;
    EXPECT_EQ (clear.getName(), "Clear");
    clear.setBounds (0, 0, 40, 30);
    const auto cross = Testing::render (clear);
    bool insideDrawn = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // A 20 x 20 box centred in 40 x 30 starts at (40 - 20) / 2 = 10 and (30 - 20) / 2 = 5.
            const bool inBox = x >= 10 && x < 30 && y >= 5 && y < 25;
            // render() fills the image with this colour first, so any other value means that the
            // button painted there.
            const bool drawn = cross.getPixelAt (x, y) != juce::Colour (0xff1c1c1c);
            // One painted pixel in the box is enough, as the cross does not have to fill it.
            insideDrawn = insideDrawn || (inBox && drawn);
            if (!inBox)
            {
                EXPECT_FALSE (drawn) << x << ", " << y;
            }
        }
    EXPECT_TRUE (insideDrawn);

    RadioToggle radio;
    radio.setBounds (0, 0, 19, 19);
    const auto off = Testing::render (radio);
    radio.setToggleState (true, juce::dontSendNotification);
    const auto on = Testing::render (radio);
    // Pixel 9 is the middle of 19 in both directions.
    EXPECT_NE (off.getPixelAt (9, 9), on.getPixelAt (9, 9)) << "the on image has a centre dot";
}

} // namespace
} // namespace Quorel::UI::Components
