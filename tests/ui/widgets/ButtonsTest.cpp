/*
 * Renders each small button into an image and checks single pixels or the painted area in its
 * normal and pressed or toggled state. Flat red and blue images stand for the two pictures of an
 * icon, so one pixel tells which was drawn. The helpers find painted columns and rows by alpha or
 * by difference from a background, which spares the tests any reference image.
 */
#include "ui/style/StyleConstants.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/HelpButton.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/TextPillButton.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Style::Testing::alphaAt;
using Style::Testing::maxAlphaIn;
using Style::Testing::render;

juce::Image solid (juce::Colour colour, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

const auto red = juce::Colour (0xffff0000);
const auto blue = juce::Colour (0xff0000ff);

/** Columns and rows that hold any paint. */
juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    // Starts inside out, so the first painted pixel sets all four edges. If nothing is painted,
    // right stays 0 and the result is an empty rectangle.
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) > 0)
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                // right and bottom are exclusive, hence the + 1; a single painted pixel gives a 1
                // x 1 area.
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

TEST (IconButtonTest, ImagesTakeHeightFirstAndCoverTheCentredBox)
{
    // A 15 x 20 box (height given first) holding 30 x 40 images: exactly twice the box.
    IconButton button ({20, 15, solid (blue, 30, 40), solid (red, 30, 40)});
    // The box is centred: (45 - 15) / 2 = 15 across and (40 - 20) / 2 = 10 down.
    button.setBounds (0, 0, 45, 40);

    auto normal = render (button);
    EXPECT_EQ (paintedArea (normal), juce::Rectangle<int> (15, 10, 15, 20));
    // The second image is the normal one and the first is shown while the button is down.
    EXPECT_EQ (normal.getPixelAt (22, 20).getARGB(), red.getARGB());

    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (render (button).getPixelAt (22, 20).getARGB(), blue.getARGB());
}

TEST (IconButtonTest, ImagesOfAnotherAspectOverflowTheBoxAndAreClippedByTheBounds)
{
    // A wide image in a square box covers the box's height and spills out sideways.
    IconButton button ({10, 10, solid (blue, 40, 20), solid (red, 40, 20)});
    button.setBounds (0, 0, 16, 30);
    const auto image = render (button);
    // Scaled to the box's height of 10, the 40 x 20 image is 20 wide. Centred in 16 pixels it
    // would run from -2 to 18, so the bounds cut it to the full width, at y = (30 - 10) / 2 = 10.
    EXPECT_EQ (paintedArea (image), juce::Rectangle<int> (0, 10, 16, 10));
}

TEST (IconToggleTest, ShowsTheOnImageWhileOn)
{
    IconToggle toggle ({20, 20, solid (blue, 40, 40), solid (red, 40, 40)});
    toggle.setBounds (0, 0, 20, 20);
    EXPECT_EQ (render (toggle).getPixelAt (10, 10).getARGB(), red.getARGB());
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (render (toggle).getPixelAt (10, 10).getARGB(), blue.getARGB());
}

TEST (CloseButtonTest, CrossStaysSixteenPixelsInTheMiddleAndBrightensWhilePressed)
{
    CloseButton button;
    EXPECT_EQ (button.getButtonText(), "Close");
    button.setBounds (0, 0, 40, 30);

    const auto normal = render (button);
    const auto area = paintedArea (normal);
    // The 16-pixel box is centred in 40 x 30, at (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7. The
    // cross may be smaller than the box through its stroke ends, so containment is checked along
    // with a least width.
    EXPECT_TRUE (juce::Rectangle<int> (12, 7, 16, 16).contains (area)) << area.toString();
    EXPECT_GE (area.getWidth(), 12);

    button.setState (juce::Button::buttonDown);
    const auto pressed = render (button);
    // The strokes cross here, so this pixel is fully covered and its alpha is the colour's own:
    // about 115 normally and 230 while pressed, within 8 for rounding and smoothing.
    const auto centre = area.getCentre();
    EXPECT_NEAR (alphaAt (normal, centre.x, centre.y), 0.45 * 255, 8);
    EXPECT_NEAR (alphaAt (pressed, centre.x, centre.y), 0.9 * 255, 8);
}

TEST (HelpButtonTest, TextColourFollowsPressAndHover)
{
    // Hovered, down, then the expected colour; pressing is listed only together with hovering.
    const std::tuple<bool, bool, juce::uint32> cases[] = {
        {false, false, 0xe6000000},
        {true, false, 0xbfffffff},
        {true, true, 0xe6ffffff},
    };

    for (const auto& [hovered, down, argb] : cases)
        EXPECT_EQ (HelpButton::getTextColour (hovered, down).getARGB(), argb);

    HelpButton button ("Export Audio");
    EXPECT_EQ (button.getButtonText(), "Export Audio");
    button.setBounds (0, 0, 256, 32);
    const auto image = render (button);
    EXPECT_EQ (image.getPixelAt (10, 16).getARGB(), Style::Colours::accent.getARGB());
}

/** Rightmost painted column of the text, between the pill's ends. */
int textRight (const juce::Image& image, juce::Colour background)
{
    // Columns are visited from left to right, so the last match is the rightmost. The margins of 8
    // columns and 4 rows keep the pill's rounded ends and edges from counting as text; an image
    // without text gives 0.
    int right = 0;

    for (int x = 8; x < image.getWidth() - 8; ++x)
        for (int y = 4; y < image.getHeight() - 4; ++y)
            if (image.getPixelAt (x, y) != background)
                right = x;

    return right;
}

TEST (HelpButtonTest, LongTextIsCutWithAnEllipsis)
{
    HelpButton fits ("Import");
    HelpButton tooLong ("Save As Defaults And Import Every Preset Of The Library");

    for (auto* button : {&fits, &tooLong})
        button->setBounds (0, 0, 120, 32);

    // The cut text still fills the width and the fitting text keeps its own width.
    EXPECT_GT (textRight (render (tooLong), Style::Colours::accent), 100);
    EXPECT_LT (textRight (render (fits), Style::Colours::accent), 90);
}

TEST (TextPillButtonTest, OutlinesAPillAndSwitchesTextColourWhilePressed)
{
    TextPillButton button ("Rename");
    // The defaults are read before the test replaces them with pure colours below.
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0x33ffffffu);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), 0xe6ffffffu);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), 0x73ffffffu);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // One pure channel for each role, so that the outline, the normal text and the pressed text
    // can be told apart by red, blue and green alone.
    button.setColour (juce::TextButton::buttonColourId, red);
    button.setColour (juce::TextButton::textColourOffId, blue);
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));
    button.setBounds (0, 0, 100, 24);

    auto image = render (button);
    EXPECT_EQ (image.getPixelAt (50, 0).getRed(), 255) << "outline";
    EXPECT_EQ (alphaAt (image, 4, 12), 0) << "the inside is not filled";

    // Searches only the middle of the button, x 20 to 79 and y 6 to 17, away from the outline. One
    // pixel above 200 is enough, since smoothed glyph edges are fainter.
    auto hasColour = [] (const juce::Image& im, auto channel)
    {
        for (int y = 6; y < 18; ++y)
            for (int x = 20; x < 80; ++x)
                if (channel (im.getPixelAt (x, y)) > 200)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasColour (image, [] (juce::Colour c) { return c.getBlue(); }));

    button.setState (juce::Button::buttonDown);
    image = render (button);
    EXPECT_TRUE (hasColour (image, [] (juce::Colour c) { return c.getGreen(); }));
    EXPECT_FALSE (hasColour (image, [] (juce::Colour c) { return c.getBlue(); }));
}

} // namespace
} // namespace Quorel::UI::Components
