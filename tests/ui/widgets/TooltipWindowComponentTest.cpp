/*
 * Follows a tooltip from its raw text to the drawn box, and then tests when the window offers one
 * at all. A tip is split at its first colon into title and description, which become separately
 * coloured parts of an attributed text. The look-and-feel measures that text, places the box
 * within an area and draws it. The lookup tests use a real window and depend on whether tips are
 * enabled and on whether a modal component blocks the control.
 */
#include "ui/widgets/TooltipWindowComponent.h"
#include "ui/style/TooltipTexts.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Lnf = TooltipWindowComponent::TooltipWindowLnf;

// The smallest control the window can find a tip for: a component that is also a tooltip client.
struct TipButton : juce::Component, juce::SettableTooltipClient
{
};

TEST (TooltipWindowComponentTest, TipsSplitIntoTitleAndDescriptionAtTheFirstColon)
{
    // Spaces around the split are trimmed and later colons stay in the description: "Dark Side: Fm
    // : Ab" gives "Dark Side" and "Fm : Ab". Without a colon, or with nothing after it, the
    // description is empty.
    const std::tuple<juce::String, const char*, const char*> cases[] = {
        {Style::Tooltips::Header::undoPrefix + "Add Clip", "Undo last action", "Add Clip"},
        {"Scale Notes : C D E F G A B", "Scale Notes", "C D E F G A B"},
        {"Open Settings window", "Open Settings window", ""},
        {"Dark Side: Fm : Ab", "Dark Side", "Fm : Ab"},
        {"Redo last action : ", "Redo last action", ""},
    };

    for (const auto& [tip, title, description] : cases)
    {
        SCOPED_TRACE (tip);
        EXPECT_EQ (TooltipWindowComponent::splitTip (tip),
                   std::make_pair (juce::String (title), juce::String (description)));
    }
}

TEST (TooltipWindowComponentTest, TitleIsBrightAndTheDescriptionDimOrBlueForScaleNotes)
{
    const auto undo = Lnf::makeTipText ("Undo last action : Add Clip");
    // The colon is gone from the shown text, and two spaces separate the parts instead.
    EXPECT_EQ (undo.getText(), "Undo last action  Add Clip");
    // One attribute for each part, the title first, so the indices below pick out their colours.
    ASSERT_EQ (undo.getNumAttributes(), 2);
    EXPECT_EQ (undo.getAttribute (0).colour.getARGB(), 0xe6ffffffu);
    EXPECT_EQ (undo.getAttribute (1).colour.getARGB(), 0x73ffffffu);
    EXPECT_EQ (undo.getAttribute (0).font.getTypefaceStyle(), "Medium");
    EXPECT_EQ (undo.getWordWrap(), juce::AttributedString::byWord);

    const auto scale = Lnf::makeTipText ("Scale Notes : C D E");
    ASSERT_EQ (scale.getNumAttributes(), 2);
    EXPECT_EQ (scale.getAttribute (1).colour.getARGB(), 0xff3f81dau);

    const auto plain = Lnf::makeTipText ("Stop all active MIDI notes");
    EXPECT_EQ (plain.getNumAttributes(), 1);
    EXPECT_EQ (plain.getText(), "Stop all active MIDI notes");
}

TEST (TooltipWindowComponentTest, BoxStartsAtThePointerAndIsPushedInsideTheArea)
{
    Lnf lnf;
    const juce::Rectangle<int> area (0, 0, 1000, 800);
    const juce::String shortTip ("Open Settings window");
    const auto longTip = Style::Tooltips::Browse::noteFilter;

    const auto fits = lnf.getTooltipBounds (shortTip, {100, 100}, area);
    EXPECT_EQ (fits.getPosition(), juce::Point<int> (100, 100));
    EXPECT_LE (fits.getWidth(), 210);
    EXPECT_GT (fits.getWidth(), 100);

    const auto wrapped = lnf.getTooltipBounds (longTip, {100, 100}, area);
    EXPECT_LE (wrapped.getWidth(), 210);
    // Takes 20 pixels of the height as padding and the rest of the short box as one line. If that
    // box were 36 high, a line would be 16 and two lines would make 52, which the long tip must
    // exceed.
    EXPECT_GT (wrapped.getHeight(), 2 * (fits.getHeight() - 20) + 20) << "more than two lines";

    const juce::String scaleTip ("Scale Notes : C# D# E# F# G# A# B# C# D# E# F# G# A# B# C# D# E# F# G# A# B#");
    const auto scale = lnf.getTooltipBounds (scaleTip, {100, 100}, area);
    // Scale notes get a slightly wider limit than the 210 of the other tips.
    EXPECT_LE (scale.getWidth(), 217);

    // Starting at 990, the box would cross the right edge at 1000, so it slides left until it ends
    // there. Its width and y stay as they were, which rules out squeezing or wrapping the text to
    // fit.
    const auto right = lnf.getTooltipBounds (shortTip, {990, 100}, area);
    EXPECT_EQ (right.getRight(), 1000);
    EXPECT_EQ (right.getY(), 100);
    EXPECT_EQ (right.getWidth(), fits.getWidth());

    // Both edges are crossed here, so the box moves left and up.
    const auto corner = lnf.getTooltipBounds (longTip, {990, 790}, area);
    EXPECT_EQ (corner.getBottomRight(), juce::Point<int> (1000, 800));
}

TEST (TooltipWindowComponentTest, DrawsTheBoxAndColoursTheScaleNotes)
{
    Lnf lnf;
    auto countBluish = [&lnf] (const juce::String& tip)
    {
        const auto bounds = lnf.getTooltipBounds (tip, {}, {0, 0, 1000, 1000});
        const auto image = Style::Testing::render (
            bounds.getWidth(), bounds.getHeight(),
            [&] (juce::Graphics& g) { lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight()); });
        // Three pixels above the bottom edge lies below the text, so this must be the opaque
        // background.
        EXPECT_EQ (image.getPixelAt (bounds.getWidth() / 2, bounds.getHeight() - 3).getARGB(), 0xff262626u);
        // Counts pixels whose blue exceeds red by more than 60. The note colour 0xff3f81da has 218
        // against 63, a gap of 155, while white text on the grey box has none; the margin also
        // takes in partly covered edge pixels.
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getBlue() > image.getPixelAt (x, y).getRed() + 60 ? 1 : 0;

        return count;
    };

    EXPECT_GT (countBluish ("Scale Notes : C E G"), 20);
    EXPECT_EQ (countBluish ("Undo last action : Add Clip"), 0);
}

TEST (TooltipWindowComponentTest, LooksUpTipsOnlyWhileEnabledAndNotBlocked)
{
    TooltipWindowComponent window;
    EXPECT_FALSE (window.isOpaque());
    EXPECT_NE (dynamic_cast<Lnf*> (&window.getLookAndFeel()), nullptr);

    TipButton button;
    button.setTooltip (Style::Tooltips::Header::panic);
    // A plain component is no tooltip client, so the lookup must give an empty tip.
    juce::Component noClient;

    EXPECT_EQ (window.getTipFor (button), "Stop all active MIDI notes");
    EXPECT_EQ (window.getLastTipComponent(), &button);
    EXPECT_EQ (window.getTipFor (noClient), "");

    window.setTooltipsEnabled (false);
    EXPECT_EQ (window.getTipFor (button), "");
    EXPECT_EQ (button.getTooltip(), "Stop all active MIDI notes") << "the control keeps its text";
    window.setTooltipsEnabled (true);

    // The button is not a child of the modal dialog, so it is blocked and must show no tip.
    juce::Component dialog;
    dialog.enterModalState (false);
    EXPECT_EQ (window.getTipFor (button), "");
    dialog.exitModalState (0);
    // Lets the framework finish ending the modal state, part of which happens asynchronously,
    // before the tip is expected back.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (window.getTipFor (button), "Stop all active MIDI notes");
}

} // namespace
} // namespace Quorel::UI::Components
