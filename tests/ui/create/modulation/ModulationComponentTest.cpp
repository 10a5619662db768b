/*
 * Tests the section that holds the modulation tools behind a tab bar. A mouse release on the bar
 * becomes a tab index in the mode parameter, and the parameter decides which tool is visible; the
 * tests enter this path at either end, with a mouse event or by setting the parameter. Children
 * get their bounds when the section is resized or given a top offset, so layout can be read
 * without painting.
 */
#include "ui/create/modulation/ModulationComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;
namespace Ids = Plugin::ParameterIds;

struct ModulationComponentTest : ::testing::Test
{
    ModulationFixture fixture;
    // This has to stay below the fixture, whose processor and selection its initializer uses.
    ModulationComponent section {fixture.processor(), fixture.selection()};

    void SetUp() override { section.setBounds (0, 0, 1292, 500); }

    int modMode() { return juce::roundToInt (fixture.parameters().getValue (Ids::createModMode)); }

    // Sends the release alone, with no press before it, at a position in the bar's own
    // coordinates.
    void releaseOnTabBar (juce::Point<int> position)
    {
        auto& bar = section.getTabBar();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                                      juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar, now,
                                      position.toFloat(), now, 1, false);
        bar.mouseUp (event);
    }
};

TEST_F (ModulationComponentTest, ATabClickShowsExactlyItsToolAndBrightensItsCaption)
{
    // Walking down from the last tab makes each click after the first choose a different tab from
    // the one already selected.
    for (int tab = ModulationComponent::numTools - 1; tab >= 0; --tab)
    {
        SCOPED_TRACE (tab);
        releaseOnTabBar (section.getTabBar().getTabBounds (tab).getCentre());

        EXPECT_EQ (modMode(), tab);
        EXPECT_EQ (section.getTabBar().getSelectedIndex(), tab);
        for (int tool = 0; tool < ModulationComponent::numTools; ++tool)
        {
            EXPECT_EQ (section.getTool (tool).isVisible(), tool == tab) << tool;
            // The expected alpha passes through a Colour too, so both sides are rounded to eight
            // bits alike and can be compared exactly.
            EXPECT_EQ (section.getTabBar().getCaption (tool).findColour (juce::Label::textColourId).getAlpha(),
                       juce::Colour (0xffffffff).withAlpha (tool == tab ? 0.9f : 0.45f).getAlpha());
        }
    }
}

TEST_F (ModulationComponentTest, ClicksUnderTheTabsOrPastTheLastWholeTabChangeNothing)
{
    // Tab 2 is a useful start because no point below is near it: x = 100 belongs to the column of
    // tab 0, and 1290 borders tab 4. A click that was wrongly accepted would therefore change the
    // mode.
    fixture.setParameter (Ids::createModMode, 2.0f);
    // 1292 is not a multiple of 5: tabs are 258 wide and the 2 rightmost pixels belong to none.
    EXPECT_EQ (section.getTabBar().getTabBounds (4), juce::Rectangle<int> (1032, 0, 258, 44));

    // The tabs cover y 0 to 43, and the last one ends before x = 1032 + 258 = 1290, so all four
    // points miss them. The point at y = 50 is still inside the bar, which is 51 high.
    for (const auto position : {juce::Point<int> (100, 44), juce::Point<int> (100, 50), juce::Point<int> (1290, 10),
                                juce::Point<int> (1291, 10)})
    {
        SCOPED_TRACE (position.toString());
        releaseOnTabBar (position);
        EXPECT_EQ (modMode(), 2);
    }

    releaseOnTabBar ({1289, 43});
    EXPECT_EQ (modMode(), 4) << "the last pixel of the last tab";
}

TEST_F (ModulationComponentTest, TheLayoutIsMadeWhenTheSectionIsResizedWithoutPainting)
{
    // The bar is 51 high but the tools start at 44, so its lowest 7 pixels overlap them.
    EXPECT_EQ (section.getTabBar().getBounds(), juce::Rectangle<int> (0, 0, 1292, 51));
    for (int tool = 0; tool < ModulationComponent::numTools; ++tool)
        EXPECT_EQ (section.getTool (tool).getBounds(), juce::Rectangle<int> (0, 44, 1292, 456)) << tool;
    EXPECT_EQ (section.getProgression().getRow (1).getBounds(), juce::Rectangle<int> (507, 203, 323, 60));

    // Taking the 44 pixels of the tabs from a height of 30 would give a negative number; the tools
    // must stop at zero.
    section.setBounds (0, 0, 1292, 30);
    EXPECT_EQ (section.getTool (3).getHeight(), 0) << "an area lower than the tab strip leaves the tools no height";
}

TEST_F (ModulationComponentTest, TheCollapsedInstrumentPanelMovesEveryChildOfEveryTool52PixelsDown)
{
    // Holds the bounds without an offset, per tool and in child order, so that they can be matched
    // by index afterwards.
    std::vector<std::vector<juce::Rectangle<int>>> before;
    for (int tool = 0; tool < ModulationComponent::numTools; ++tool)
    {
        before.emplace_back();
        for (auto* child : section.getTool (tool).getChildren())
            before.back().push_back (child->getBounds());
    }

    // No resize follows, so setting the offset has to redo the layout by itself.
    section.setTopOffset (52);

    for (int tool = 0; tool < ModulationComponent::numTools; ++tool)
    {
        const auto& children = section.getTool (tool).getChildren();
        // The loop below indexes both lists together, so their sizes must agree first.
        ASSERT_EQ ((size_t) children.size(), before[(size_t) tool].size());
        for (int i = 0; i < children.size(); ++i)
            EXPECT_EQ (children[i]->getBounds(), before[(size_t) tool][(size_t) i].translated (0, 52))
                << "tool " << tool << ", child " << i;
    }
}

TEST_F (ModulationComponentTest, AHiddenToolKeepsItsRowsAndPage)
{
    fixture.setBrowseScale ("C Major scale");
    auto& progression = section.getProgression();
    progression.setDestinationKey (ModulationFixture::note (7), false, false);
    Testing::click (progression.getPageStepper().getNextButton());
    // Counted after the page step, so the number belongs to the second page.
    const auto pathway = progression.getRow (1).getTrackComponent()->getNumClips();
    ASSERT_EQ (progression.getPageStepper().getText(), "2 / 24");

    // Mode 3 hides the progression tool and mode 0 brings it back. If it were reset on the way,
    // the stepper would no longer read "2 / 24".
    fixture.setParameter (Ids::createModMode, 3.0f);
    EXPECT_FALSE (progression.isVisible());
    fixture.setParameter (Ids::createModMode, 0.0f);

    EXPECT_TRUE (progression.isVisible());
    EXPECT_EQ (progression.getPageStepper().getText(), "2 / 24");
    EXPECT_EQ (progression.getRow (1).getTrackComponent()->getNumClips(), pathway);
}

} // namespace
} // namespace Quorel::UI::Layout
