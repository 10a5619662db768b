/*
 * Checks the panel header's layout, texts, icon, background style and link toggle on a header
 * built around a real processor. A derived struct makes the protected children public, so the
 * tests can read their bounds and state directly. The fixture creates the processor host before
 * the header, which takes a reference to the processor and is destroyed first.
 */
#include "ui/widgets/HeaderComponent.h"

#include "PreviewProcessor.h"
#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
/** Opens the children up, as the panels deriving from the header see them. */
struct Header : HeaderComponent
{
    using HeaderComponent::background;
    using HeaderComponent::HeaderComponent;
    using HeaderComponent::icon;
    using HeaderComponent::linkToggle;
    using HeaderComponent::playToggle;
    using HeaderComponent::semiLabel;
    using HeaderComponent::title;
};

class HeaderComponentTest : public ::testing::Test
{
protected:
    Testing::PreviewProcessor host;
    Header header {*host.processor, Bind::mainTrackZone};
};

TEST_F (HeaderComponentTest, LaysOutItsChildrenFromBothEdges)
{
    using R = juce::Rectangle<int>;

    // The left-hand children keep their x at each width, while the right-hand ones move with the
    // edge: the link toggle starts at 1236 for a width of 1292 and at 244 for 300, ending 12
    // pixels before the edge both times.
    for (const int width : {1292, 700, 300})
    {
        SCOPED_TRACE (width);
        header.setSize (width, 81);
        EXPECT_EQ (header.background.getBounds(), R (0, 0, width, 81));
        EXPECT_EQ (header.icon.getBounds(), R (12, 24, 28, 28));
        EXPECT_EQ (header.title.getBounds(), R (54, 29, 114, 19));
        EXPECT_EQ (header.playToggle.getBounds(), R (384, 19, 38, 38));
        EXPECT_EQ (header.semiLabel.getBounds(), R (width - 135, 32, 39, 13));
        EXPECT_EQ (header.linkToggle.getBounds(), R (width - 56, 16, 44, 44));
    }
}

TEST_F (HeaderComponentTest, ShowsItsTitleIconAndStyle)
{
    header.setSize (1292, 76);
    EXPECT_EQ (header.title.getText(), "NO TITLE SET");
    EXPECT_EQ (header.semiLabel.getText(), "Semi");
    bool clicks = true, childClicks = true;
    header.title.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    header.setTitle ("Main Track");
    EXPECT_EQ (header.title.getText(), "Main Track");

    juce::Image icon (juce::Image::ARGB, 56, 56, true);
    header.setIcon (icon);
    EXPECT_EQ (header.icon.getImage(), icon);

    // Style 2 has a separator at 370 design pixels, before the play toggle; style 0 has none.
    const auto separatorAt = [this] { return Style::Testing::render (header.background).getPixelAt (370, 38); };
    // Taken before a style is set, as the reference without a separator.
    const auto plain = separatorAt();
    header.setStyle (2);
    const auto styled = separatorAt();
    EXPECT_NE (styled, plain);
    // Compared with the style 2 pixel and not the plain one, so losing the separator at style 8
    // would fail here.
    header.setStyle (8);
    EXPECT_EQ (separatorAt(), styled);
}

TEST_F (HeaderComponentTest, ItsLinkToggleSelectsTheGivenZone)
{
    // Set on the message thread, so the toggle is expected to follow without running the loop.
    host.parameters().setValue ("bind_zone", Core::Parameters::AttachmentValue (Bind::mainTrackZone), false);
    EXPECT_TRUE (header.linkToggle.isZoneMode());
    EXPECT_TRUE (header.linkToggle.getToggleState());
}

} // namespace
} // namespace Quorel::UI::Components
