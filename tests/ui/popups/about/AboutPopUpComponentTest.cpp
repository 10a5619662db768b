/*
 * Checks the about pop-up's tabs, layout and links, the rules for opening an address or file
 * outside the program, and the bare community pop-up. The fixture replaces the page's two open
 * callbacks with recorders, so clicking a link adds an entry to a list and starts no browser or
 * viewer. Tabs are changed both by selectTab and by a click on the tab menu, and the result is
 * read from the visibility of the page's controls. The opener's address rules are tested apart
 * from the pop-up, as a table of addresses.
 */
#include "ui/popups/about/AboutPopUpComponent.h"
#include "ui/popups/about/CommunityPopUpComponent.h"
#include "ui/popups/about/ExternalOpener.h"

#include "processor/preferences/Preferences.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

class AboutPopUpComponentTest : public ::testing::Test
{
protected:
    AboutPopUpComponentTest()
    {
        popUp.setBounds (0, 0, 1290, 543);
        // Both callbacks write to the same list, so one string shows what was opened and in which
        // order, web address or file alike.
        content().openWebAddress = [this] (const juce::String& address) { opened.add (address); };
        content().openFile = [this] (const juce::File& file) { opened.add (file.getFullPathName()); };
    }

    AboutComponent& content() { return popUp.getContent(); }

    /** The visible children of the page, by what they are. */
    juce::StringArray visibleControls()
    {
        // The names come in the fixed order of these checks, not in the order of the children or
        // their position on screen. Credits are listed by title and links by button text, so a
        // changed caption also fails the comparison.
        juce::StringArray names;
        auto& page = content();
        if (page.getLogo().isVisible())
            names.add ("logo");
        for (int row = 0; row < 3; ++row)
            if (page.getCreditEntry (row).isVisible())
                names.add (page.getCreditEntry (row).getTitle());
        if (page.getNoticeLabel().isVisible())
            names.add ("notice");
        for (int i = 0; i < 5; ++i)
            if (page.getLinkButton (i).isVisible())
                names.add (page.getLinkButton (i).getButtonText());
        if (page.getLegalText().isVisible())
            names.add ("legal");
        if (page.getVstLogo().isVisible())
            names.add ("vst");
        if (page.getAsioLogo().isVisible())
            names.add ("asio");
        return names;
    }

    // Declared before the pop-up, which takes a reference to it and therefore has to be destroyed
    // first.
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    AboutPopUpComponent popUp {processor};
    juce::StringArray opened;
};

TEST_F (AboutPopUpComponentTest, EachTabShowsItsOwnControlsOnly)
{
    EXPECT_EQ (popUp.getSelectedTab(), 0);
    EXPECT_EQ (popUp.getTabMenu().getSelectedIndex(), 0);
    EXPECT_EQ (visibleControls().joinIntoString ("|"),
               "logo|Creative Director:|Contributors:|Design and Development:|notice");

    popUp.selectTab (1);
    EXPECT_EQ (visibleControls().joinIntoString ("|"),
               "Video Tutorials|Open User Guide|Community Forum|Support Chat & FAQ|My Account");

    auto& menu = popUp.getTabMenu();
    // Clicks the middle of the third item instead of calling selectTab, which covers the way from
    // the menu to the page.
    menu.mouseDown (UI::Testing::mouse (menu, menu.getItemBounds()[2].getCentre()));
    EXPECT_EQ (popUp.getSelectedTab(), 2);
    EXPECT_EQ (visibleControls().joinIntoString ("|"), "legal|vst|asio");
    // Carriage returns are removed first, so the expected blank line matches whichever line
    // endings the text has.
    EXPECT_TRUE (content().getLegalText().getText().removeCharacters ("\r").contains (
        "other countries.\n\nASIO is a trademark"));

    // Hiding keeps the tab.
    popUp.setVisible (false);
    popUp.setVisible (true);
    EXPECT_EQ (popUp.getSelectedTab(), 2);
}

TEST_F (AboutPopUpComponentTest, LayoutFollowsThePanel)
{
    const auto panel = popUp.getPanelBounds().toNearestInt();
    const auto area = popUp.getContentBounds().toNearestInt();
    EXPECT_EQ (popUp.getVersionLabel().getBounds(),
               juce::Rectangle<int> (panel.getX() + 36, panel.getY() + 24, 252, 19));
    EXPECT_TRUE (popUp.getVersionLabel().getText().startsWith ("Quorel Dectector v1.2.0 - build "));
    // The build identifier itself varies, so only the prefix and the length are fixed: exactly
    // seven characters have to follow "build ".
    EXPECT_EQ (popUp.getVersionLabel().getText().length(),
               juce::String ("Quorel Dectector v1.2.0 - build ").length() + 7);

    auto& page = popUp.getPageViewport();
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (area.getX() + 256, area.getY() + 10, area.getWidth() - 256,
                                                       area.getHeight() - 20));
    EXPECT_EQ (content().getLogo().getBounds(), juce::Rectangle<int> (147, 32, 218, 67));

    // The credits stack in the middle of their box, the notice last.
    const auto first = content().getCreditEntry (0).getBounds();
    const auto notice = content().getNoticeLabel().getBounds();
    EXPECT_EQ (first.getX(), 14);
    EXPECT_EQ (first.getWidth(), 484);
    // Three credits and the notice are centred in a box that is 222 high and starts at 127. The
    // sum works out as 222 - 133.2 - 55.5 = 33.3, half of which is 16.65, so the first credit
    // starts near 143.65. The tolerance of one pixel allows for rounding to whole pixels.
    EXPECT_NEAR (first.getY(), 127 + (222 - 4 * 33.3 - 55.5) / 2, 1.0);
    EXPECT_LT (content().getCreditEntry (2).getBottom(), notice.getBottom());

    popUp.selectTab (1);
    const auto h = content().getHeight();
    // The positions are relative to the middle of the page. The first and fifth buttons are 192
    // apart, which makes four steps of 48 when evenly spaced: 32 for the button and 16 for the
    // gap.
    EXPECT_EQ (content().getLinkButton (0).getBounds(), juce::Rectangle<int> (156, h / 2 - 88, 200, 32));
    EXPECT_EQ (content().getLinkButton (4).getBounds(), juce::Rectangle<int> (156, h / 2 + 104, 200, 32));

    // The legal page is at least 520 high, so a short pop-up scrolls it.
    popUp.setBounds (0, 0, 1290, 300);
    popUp.selectTab (2);
    EXPECT_GE (content().getHeight(), 520);
    EXPECT_GT (content().getHeight(), page.getHeight());
    const auto w = content().getWidth();
    // Both logos are placed from the right edge with a margin of 20. The ASIO logo is 118 wide,
    // and the VST logo starts 246 before the margin, so it begins 128 to the left of the ASIO
    // logo. Vertically they hang from the bottom of the page, not from the visible part.
    EXPECT_EQ (content().getAsioLogo().getBounds(),
               juce::Rectangle<int> (w - 20 - 118, content().getHeight() - 205, 118, 110));
    EXPECT_EQ (content().getVstLogo().getX(), w - 20 - 246);
}

TEST_F (AboutPopUpComponentTest, LinksOpenTheirSettingsAndAMissingGuideNothing)
{
    // Only the forum address is overridden, so the expected list shows a stored setting next to
    // the default addresses.
    processor.getPreferences().getTree().setProperty ("about_link_community_forum", "https://forum.quorel.example/",
                                                      nullptr);
    popUp.selectTab (1);
    for (int i = 0; i < 5; ++i)
        content().getLinkButton (i).triggerClick();
    // triggerClick only posts the click, so the list stays empty until the messages have run.
    UI::Testing::drainMessages();

    if (AboutComponent::getUserGuideFile().existsAsFile())
        GTEST_SKIP() << "a user guide is installed on this machine";

    // Five clicks give four entries: the second button is the user guide, which adds nothing when
    // its file is missing. With an installed guide the list would differ, hence the skip above.
    EXPECT_EQ (opened.joinIntoString (" "), "https://quorel.example/tutorials https://forum.quorel.example/ "
                                            "https://quorel.example/support https://quorel.example/account");
}

TEST (ExternalOpener, OpensOnlyPlainWebAddresses)
{
    // Only http and https pass, in upper or lower case, and a host has to follow that doesn't
    // start with a hyphen. Query and fragment characters such as "&" and "#" are allowed. Spaces,
    // quotes, backslashes, backticks, line breaks, "$(" sequences and characters outside ASCII are
    // refused.
    struct Case
    {
        const char* address;
        bool openable;
    };
    const Case cases[] = {
        {"https://quorel.example/tutorials", true},
        {"http://quorel.example/a?b=c&d=e#f", true},
        {"HTTPS://QUOREL.EXAMPLE/", true},
        {"https://quorel.example/a;$(touch /tmp/x)", false},
        {"https://quorel.example/`id`", false},
        {"https://quorel.example/a b", false},
        {"https://quorel.example/\"x", false},
        {"https://quorel.example/'x", false},
        {"https://quorel.example/\\x", false},
        {"https://quorel.example/\nx", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://", false},
        {"https://-rf/", false},
        {"", false},
        {"https://quorel.example/caf\xc3\xa9", false},
    };
    // The bytes are read as UTF-8 so that the last case reaches the check as one accented letter
    // and not as two separate characters.
    for (const auto& c : cases)
        EXPECT_EQ (Utility::ExternalOpener::isOpenableWebAddress (juce::String (juce::CharPointer_UTF8 (c.address))),
                   c.openable)
            << c.address;

    EXPECT_FALSE (Utility::ExternalOpener::openFile (juce::File ("/nonexistent/Quorel Dizadada User Guide.pdf")));
}

TEST (CommunityPopUpComponent, IsAnEmptyTitledFrame)
{
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    CommunityPopUpComponent popUp (processor);
    popUp.setBounds (0, 0, 1290, 543);
    EXPECT_EQ (popUp.getTitleLabel().getText(), "Community");
    // The exact count makes this fail as soon as the frame gets any further child.
    EXPECT_EQ (popUp.getNumChildComponents(), 2) << "the title and the close button only";
}

} // namespace
} // namespace Quorel::UI::Layout
