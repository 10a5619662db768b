/*
 * Checks where the notification bar puts its message and two buttons at several widths, then its
 * texts, stacking order and painted colours. The layout is read from the children's bounds right
 * after setSize, and the painting from a snapshot, so the bar needs no window on a screen.
 */
#include "wrappers/standalone/NotificationBar.h"

#include <gtest/gtest.h>

namespace Quorel::Standalone
{
namespace
{

struct BarLayoutCase
{
    int width;
    juce::Rectangle<int> label, settings, close;
};

// At 100 pixels the margins leave x from 5 to 95: "Close" keeps its 70 and starts at 25, and the
// 10-pixel gap leaves 10 of the 20 before it to "Settings...". At 50, "Close" itself shrinks to
// the 40 there are and the others get no width.
TEST (NotificationBarTest, LaysOutTheMessageAndButtonsForEachWidth)
{
    // Inside a 5-pixel margin: "Close" at the right, "Settings..." 10 pixels to its left, the
    // message up to "Close"; narrow bars squeeze the buttons instead of overlapping the margin.
    static const BarLayoutCase cases[] = {
        {600, {5, 5, 520, 20}, {445, 5, 70, 20}, {525, 5, 70, 20}},
        {160, {5, 5, 80, 20}, {5, 5, 70, 20}, {85, 5, 70, 20}},
        {100, {5, 5, 20, 20}, {5, 5, 10, 20}, {25, 5, 70, 20}},
        {50, {5, 5, 0, 20}, {5, 5, 0, 20}, {5, 5, 40, 20}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        NotificationBar bar;
        bar.setSize (c.width, NotificationBar::height);
        EXPECT_EQ (bar.getLabel().getBounds(), c.label);
        EXPECT_EQ (bar.getSettingsButton().getBounds(), c.settings);
        EXPECT_EQ (bar.getCloseButton().getBounds(), c.close);
    }
}

TEST (NotificationBarTest, ShowsTheMutedMessageInLightTextOnADarkBarWithABrighterBottomLine)
{
    NotificationBar bar;
    bar.setSize (600, NotificationBar::height);

    EXPECT_TRUE (bar.isOpaque());
    EXPECT_EQ (bar.getLabel().getName(), "notification");
    EXPECT_EQ (bar.getLabel().getText(),
               "Your audio input has been muted automatically to prevent feedback loop issues.");
    EXPECT_EQ (bar.getLabel().findColour (juce::Label::textColourId), juce::Colours::white.withAlpha (0.9f));
    EXPECT_EQ (bar.getSettingsButton().getButtonText(), "Settings...");
    EXPECT_EQ (bar.getCloseButton().getButtonText(), "Close");
    // The buttons lie above the message.
    EXPECT_EQ (bar.getIndexOfChildComponent (&bar.getLabel()), 0);
    EXPECT_EQ (bar.getIndexOfChildComponent (&bar.getCloseButton()), 2);

    // At scale 1 a pixel of the picture is a pixel of the bar. Both samples have x = 2, inside the
    // left margin, so no child is painted over them.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    const juce::Colour background (0xff1a1a1a);
    EXPECT_EQ (image.getPixelAt (2, 2), background);
    EXPECT_EQ (image.getPixelAt (2, NotificationBar::height - 1), background.brighter (0.1f));
}

} // namespace
} // namespace Quorel::Standalone
