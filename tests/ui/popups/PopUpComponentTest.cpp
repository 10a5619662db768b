/*
 * Checks the pop-up base and the section menu through direct calls and rendered pixels, without a
 * window. Geometry is set with setBounds, input is passed straight to hitTest, mouseDown and
 * keyPressed, and the outcome is read from getters, recorded callbacks or a rendered image. Only
 * the close button's click travels through the message queue, so that test has to drain it before
 * looking at the result.
 */
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Plugin::Edition;
using Plugin::PluginAudioProcessor;
using UI::Testing::mouse;

using RectF = juce::Rectangle<float>;
using RectI = juce::Rectangle<int>;

class PopUpComponentTest : public ::testing::Test
{
protected:
    PluginAudioProcessor processor {Edition::midi()};
};

// In a 1290 x 543 area an 800 x 538 panel is centred at (1290 - 800) / 2 = 245 and (543 - 538) / 2
// = 2.5. Content is inset by 16 at the sides and bottom and by the 66 pixel title at the top, so
// its height is 538 - 66 - 16 = 456.
TEST_F (PopUpComponentTest, ThePanelContentTitleAndCloseButtonAreLaidOutInThePopUpArea)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool topAligned;
        RectF panel, content;
        RectI title, close;
    };
    // The button's y is the rounded title's y plus (66 - 28) / 2 = 19: 2 + 19 = 21, where rounding
    // 21.5 to even would give 22. Its x is the panel's right end less 62. A top-aligned panel
    // starts at y 71 even if it then runs past the bottom, and an empty panel's content stops at
    // size zero instead of going negative.
    const Case cases[] = {
        {"800 x 538, halves rounded to even",
         800,
         538,
         false,
         {245.0f, 2.5f, 800.0f, 538.0f},
         {261.0f, 68.5f, 768.0f, 456.0f},
         {245, 2, 800, 66},
         {983, 21, 28, 28}},
        {"sound settings",
         690,
         293,
         false,
         {300.0f, 125.0f, 690.0f, 293.0f},
         {316.0f, 191.0f, 658.0f, 211.0f},
         {300, 125, 690, 66},
         {928, 144, 28, 28}},
        {"suggest, top-aligned",
         800,
         538,
         true,
         {245.0f, 71.0f, 800.0f, 538.0f},
         {261.0f, 137.0f, 768.0f, 456.0f},
         {245, 71, 800, 66},
         {983, 90, 28, 28}},
        {"empty panel",
         0,
         0,
         false,
         {645.0f, 271.5f, 0.0f, 0.0f},
         {661.0f, 337.5f, 0.0f, 0.0f},
         {645, 272, 0, 66},
         {583, 291, 28, 28}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PopUpComponent popUp (processor);
        popUp.setPanelSize (c.width, c.height);
        popUp.setTopAligned (c.topAligned);
        // Bounds come last, so the layout runs with the size and alignment already in place.
        popUp.setBounds (0, 0, 1290, 543);
        EXPECT_EQ (popUp.getPanelBounds(), c.panel);
        EXPECT_EQ (popUp.getContentBounds(), c.content);
        EXPECT_EQ (popUp.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (popUp.getCloseButton().getBounds(), c.close);
        EXPECT_EQ (popUp.getTitleLabel().getText(), "NO TITLE SET");
    }
}

// The 690 x 293 panel is centred and covers x 300 to 989 and y 125 to 417, so (300, 125) is its
// first pixel and (990, 418) lies just beyond its last.
TEST_F (PopUpComponentTest, APressOutsideThePanelClosesItUnlessClicksPassThrough)
{
    for (const bool passThrough : {false, true})
    {
        SCOPED_TRACE (passThrough ? "pass-through" : "blocking");
        PopUpComponent popUp (processor);
        popUp.setPanelSize (690, 293);
        popUp.setPassThroughOutside (passThrough);
        popUp.setBounds (0, 0, 1290, 543);
        popUp.setVisible (true);

        EXPECT_TRUE (popUp.hitTest (300, 125)) << "the panel's corner is inside";
        EXPECT_EQ (popUp.hitTest (990, 418), !passThrough) << "the far edges are outside the panel";

        popUp.mouseDown (mouse (popUp, {400.0f, 200.0f}));
        EXPECT_TRUE (popUp.isVisible()) << "a press inside the panel does nothing";

        EXPECT_EQ (popUp.hitTest (10, 10), !passThrough);
        // This call skips the hit test, so with pass-through on it shows that the handler itself
        // also ignores a press outside.
        popUp.mouseDown (mouse (popUp, {10.0f, 10.0f}));
        EXPECT_EQ (popUp.isVisible(), passThrough);
    }

    PopUpComponent popUp (processor);
    popUp.setVisible (true);
    // False means the key is not consumed and can go on to other handlers.
    EXPECT_FALSE (popUp.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (popUp.isVisible()) << "Escape does not close a pop-up";
    popUp.getCloseButton().triggerClick();
    // triggerClick only posts the click, so the pop-up is still open until the messages have run.
    UI::Testing::drainMessages();
    EXPECT_FALSE (popUp.isVisible());
}

// setRequest changes its argument: the pop-up takes the contents and the caller's object goes back
// to its defaults. Callers must not read the request afterwards.
TEST_F (PopUpComponentTest, TheRequestIsTakenWholeAndTheArgumentReset)
{
    PopUpComponent popUp (processor);
    int done = 0;
    PopUpComponent::Request request;
    request.trackUid = 7;
    request.clipUids = {3, 4};
    request.trackMode = true;
    request.onDone = [&done] { ++done; };

    popUp.setRequest (request);
    EXPECT_EQ (popUp.getRequest().trackUid, 7);
    EXPECT_EQ (popUp.getRequest().clipUids, (std::vector<int> {3, 4}));
    EXPECT_TRUE (popUp.getRequest().trackMode);
    popUp.getRequest().onDone();
    EXPECT_EQ (done, 1);

    // A plain move would leave the integer at 7, so the zero shows a real reset.
    EXPECT_EQ (request.trackUid, 0);
    EXPECT_TRUE (request.clipUids.empty());
    EXPECT_EQ (request.secondExtra, -1);
    EXPECT_EQ (request.onDone, nullptr);
}

// The 400 x 300 panel covers x 100 to 499 and y 50 to 349. Its title strip ends at y 116, so y 80
// hits the bare panel and y 250 the content, while (20, 20) is outside both.
TEST_F (PopUpComponentTest, PaintsTheDimmedOverlayPanelAndContent)
{
    PopUpComponent popUp (processor);
    popUp.setPanelSize (400, 300);
    popUp.setBounds (0, 0, 600, 400);
    const auto image = Style::Testing::render (popUp);

    EXPECT_NEAR (image.getPixelAt (20, 20).getAlpha(), 0.2 * 255, 2) << "dim overlay";
    EXPECT_EQ (image.getPixelAt (300, 80).getARGB(), 0xff262626u) << "panel";
    EXPECT_EQ (image.getPixelAt (300, 250).getARGB(), 0xff383838u) << "content";
}

//==============================================================================
class PopUpMenuComponentTest : public PopUpComponentTest
{
protected:
    // The provider is set before refreshItems, which reads the captions from it; each choice
    // reported is appended to chosen in order.
    PopUpMenuComponentTest()
    {
        menu.itemsProvider = [] { return juce::StringArray ({"Playback", "Preferences", "Export"}); };
        menu.onItemSelected = [this] (int index) { chosen.push_back (index); };
        menu.setBounds (0, 0, 200, 300);
        menu.refreshItems();
    }

    PopUpMenuComponent menu {processor};
    std::vector<int> chosen;
};

TEST_F (PopUpMenuComponentTest, ItemsAre44PixelsAndAClickChoosesTheOneUnderIt)
{
    ASSERT_EQ (menu.getNumItems(), 3);
    EXPECT_EQ (menu.getItemBounds()[2], RectF (0.0f, 88.0f, 200.0f, 44.0f));

    // 60 / 44 falls in row 1. Three rows end at y 132, so the press at 200 below hits none.
    menu.mouseDown (mouse (menu, {50.0f, 60.0f}));
    EXPECT_EQ (menu.getSelectedIndex(), 1);
    menu.mouseDown (mouse (menu, {50.0f, 200.0f}));
    EXPECT_EQ (chosen, std::vector<int> {1}) << "below the last item nothing is chosen";

    // The flag decides whether onItemSelected is called: index 2 is set silently and only the 0
    // after it is recorded.
    menu.setSelectedIndex (2, false);
    menu.setSelectedIndex (0, true);
    EXPECT_EQ (chosen, (std::vector<int> {1, 0}));

    menu.refreshItems();
    EXPECT_EQ (menu.getSelectedIndex(), -1) << "owners select again after a refresh";
}

// hitTest has a side effect here: it also updates the hovered index, with y 100 / 44 giving row 2.
TEST_F (PopUpMenuComponentTest, HoverFollowsTheHitTestAndLockingIgnoresClicks)
{
    EXPECT_TRUE (menu.hitTest (10, 100));
    EXPECT_EQ (menu.getHoveredIndex(), 2);
    menu.mouseExit (mouse (menu, {-5.0f, 100.0f}));
    EXPECT_EQ (menu.getHoveredIndex(), -1);

    menu.setSelectedIndex (0, false);
    menu.setLocked (true);
    menu.mouseDown (mouse (menu, {50.0f, 60.0f}));
    EXPECT_EQ (menu.getSelectedIndex(), 0);
    EXPECT_TRUE (chosen.empty());

    // Puts the pointer over row 1, so that the transparent pixel at y 66, the middle of that row,
    // shows the highlight is held back by the lock.
    menu.hitTest (10, 60);
    const auto image = Style::Testing::render (menu);
    EXPECT_EQ (image.getPixelAt (150, 22).getARGB(), 0xff5eadb2u) << "the chosen item keeps its teal";
    EXPECT_EQ (image.getPixelAt (150, 66).getAlpha(), 0) << "no hover highlight while locked";
}

// Text starts 20 pixels in and ends 38 before the right side: 200 - 58 = 142. A row of 40 pixels
// would come to -18, so the width is held at zero.
TEST_F (PopUpMenuComponentTest, TextStopsShortOfTheChevron)
{
    EXPECT_EQ (PopUpMenuComponent::textArea ({0.0f, 44.0f, 200.0f, 44.0f}), RectF (20.0f, 44.0f, 142.0f, 44.0f));
    EXPECT_EQ (PopUpMenuComponent::textArea ({0.0f, 0.0f, 40.0f, 44.0f}).getWidth(), 0.0f);

    menu.itemsProvider = [] { return juce::StringArray ("A very long section name that cannot fit into the menu"); };
    menu.refreshItems();
    // Selecting the row gives it the light teal fill, against which the dark text can be found by
    // brightness.
    menu.setSelectedIndex (0, false);
    const auto image = Style::Testing::render (menu);

    // Text columns end before the last 38 pixels; the chevron sits at 173 to 179.
    int lastTextColumn = 0;
    // Columns are scanned left to right, so the last dark one found is the rightmost; stopping at
    // 170 keeps the chevron out.
    for (int x = 20; x < 170; ++x)
        for (int y = 12; y < 32; ++y)
            if (image.getPixelAt (x, y).getBrightness() < 0.3f)
                lastTextColumn = x;
    EXPECT_LT (lastTextColumn, 163);
    // Without a lower limit, a row with no text at all would pass with 0.
    EXPECT_GT (lastTextColumn, 120);
    EXPECT_LT (image.getPixelAt (176, 22).getBrightness(), 0.4f) << "chevron";
}

} // namespace
} // namespace Quorel::UI::Components
