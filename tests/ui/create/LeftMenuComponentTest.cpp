/*
 * Checks that the left menu and its parameter stay in step in both directions. Parameter values
 * are written and the pictures read back after a paint, then mouse releases are sent and the
 * parameter read back. The remaining tests cover the item geometry, a menu bound to no parameter,
 * and a change from another thread, which reaches the menu only when the message loop runs. The
 * menu is bound to the fixture's processor, so tests that need other bindings build their own menu
 * beside it.
 */
#include "ui/create/LeftMenuComponent.h"

#include "tests/ui/create/CreateTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Components
{
namespace
{
using Testing::createMouseEvent;

class LeftMenuComponentTest : public ::testing::Test
{
protected:
    LeftMenuComponentTest() { menu.setBounds (0, 0, 103, 700); }

    Plugin::PluginAudioProcessor& processor() { return *host.processor; }

    /** The item drawn on, or -1 when every item shows its off picture; the pictures are swapped
        while the menu paints. */
    int shownItem (LeftMenuComponent& shown)
    {
        Testing::render (shown);
        int on = -1;
        for (int item = 0; item < LeftMenuComponent::numItems; ++item)
        {
            // Comparing the two flags with "not equal" demands that exactly one picture of the
            // pair is visible.
            EXPECT_NE (shown.getOnPicture (item).isVisible(), shown.getOffPicture (item).isVisible()) << item;
            if (shown.getOnPicture (item).isVisible())
            {
                EXPECT_EQ (on, -1) << "two items on";
                on = item;
            }
        }
        return on;
    }

    Testing::PreviewProcessor host;
    // Must stay below host: members are built in declaration order and this initialiser already
    // calls processor().
    LeftMenuComponent menu {processor().getParameterManager(), Testing::Ids::createMode};
};

TEST_F (LeftMenuComponentTest, OnPictureFollowsTheParameter)
{
    EXPECT_EQ (shownItem (menu), 0);

    // Each value differs from the one before, starting from 0, so a menu that missed an update
    // would show the wrong item.
    for (const float value : {3.0f, 4.0f, 1.0f, 0.0f, 2.0f})
    {
        Testing::setParameter (processor(), Testing::Ids::createMode, value);
        EXPECT_EQ (shownItem (menu), (int) value) << value;
    }

    // A value outside the items leaves every item off; "bpm" holds one.
    LeftMenuComponent onTempo {processor().getParameterManager(), "bpm"};
    onTempo.setBounds (0, 0, 103, 700);
    EXPECT_EQ (shownItem (onTempo), -1);
}

TEST_F (LeftMenuComponentTest, ItemsAreRowsOfTheMenuWithoutItsRightMargin)
{
    for (int item = 0; item < LeftMenuComponent::numItems; ++item)
    {
        // The menu is 103 wide and the items 96, leaving a margin of 7. Item 4 covers y 408 up to,
        // but not including, 510.
        EXPECT_EQ (menu.getItemArea (item), juce::Rectangle<int> (0, 102 * item, 96, 102)) << item;
        EXPECT_EQ (menu.getOnPicture (item).getBounds(), menu.getItemArea (item));
    }

    // A width of 5 less the margin of 7 would be -2, which must be clamped to 0.
    menu.setBounds (0, 0, 5, 700);
    EXPECT_EQ (menu.getItemArea (1).getWidth(), 0) << "never negative";
}

TEST_F (LeftMenuComponentTest, AReleaseOnAnItemChoosesIt)
{
    struct Case
    {
        juce::Point<float> at;
        float expected;
    };
    // The cases run in order on one menu, and the "unchanged" ones expect the value left by the
    // case before. A y of 510 is 5 * 102, just past the last item, so 1 stays; an x of 96 is the
    // first one outside the items, so 3 stays.
    const Case cases[] = {
        {{10.0f, 0.0f}, 0.0f},   {{95.0f, 101.0f}, 0.0f},
        {{48.0f, 102.0f}, 1.0f}, {{48.0f, 510.0f}, 1.0f}, // below the fifth item: unchanged
        {{48.0f, 350.0f}, 3.0f}, {{96.0f, 250.0f}, 3.0f}, // on the right margin: unchanged
        {{48.0f, 509.0f}, 4.0f}, {{0.0f, 250.0f}, 2.0f},
    };

    for (const auto& c : cases)
    {
        menu.mouseUp (createMouseEvent (menu, c.at));
        EXPECT_EQ (Testing::parameter (processor(), Testing::Ids::createMode), c.expected) << c.at.toString();
    }

    Testing::setParameter (processor(), Testing::Ids::createMode, 1.0f);
    menu.mouseDown (createMouseEvent (menu, {48.0f, 350.0f}));
    EXPECT_EQ (Testing::parameter (processor(), Testing::Ids::createMode), 1.0f) << "a press alone chooses nothing";
}

TEST_F (LeftMenuComponentTest, WithoutAnIdTheFirstItemIsOnAndClicksAreIgnored)
{
    // Set to 3 first, so that item 0 showing below cannot come from the parameter.
    Testing::setParameter (processor(), Testing::Ids::createMode, 3.0f);
    LeftMenuComponent unbound {processor().getParameterManager(), {}};
    unbound.setBounds (0, 0, 103, 700);
    EXPECT_EQ (shownItem (unbound), 0);

    // A y of 150 lies in item 1, which a bound menu would choose.
    unbound.mouseUp (createMouseEvent (unbound, {48.0f, 150.0f}));
    EXPECT_EQ (Testing::parameter (processor(), Testing::Ids::createMode), 3.0f);
    EXPECT_EQ (shownItem (unbound), 0);
}

TEST_F (LeftMenuComponentTest, AChangeOffTheMessageThreadWaitsForTheMessageThread)
{
    EXPECT_EQ (shownItem (menu), 0);

    // The join makes sure the value is written before the next check, while the message loop has
    // not yet run.
    std::thread (
        [this]
        {
            processor().getParameterManager().setValue (Testing::Ids::createMode,
                                                        Core::Parameters::AttachmentValue (2.0f), false);
        })
        .join();
    EXPECT_EQ (menu.getShownIndex(), 0) << "not at once";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (shownItem (menu), 2);
}

} // namespace
} // namespace Quorel::UI::Components
