/*
 * Checks the plain highlight field by itself: where its label and arrow buttons sit, which text it
 * shows and which callback each part fires. Every test builds its own HighlightCombo, so no state
 * passes from one to the next. Bounds are set before any layout is read, and input goes straight
 * into the component's handlers.
 */
#include "ui/create/highlight/HighlightCombo.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

TEST (HighlightComboTest, LaysOutTheFieldWithAndWithoutArrows)
{
    struct Row
    {
        bool arrows;
        juce::Rectangle<int> label, previous, next;
    };
    // With arrows, the width of 184 splits into the label from 12 to 132, the previous button from
    // 132 to 152, a gap of 2 and the next button from 154 to 174. Without them the label runs to
    // the right edge: 12 + 172 = 184.
    const Row rows[] = {
        {true, {12, 0, 120, 28}, {132, -2, 20, 31}, {154, -2, 20, 31}},
        {false, {12, 0, 172, 28}, {}, {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.arrows ? "arrows" : "no arrows");
        HighlightCombo combo (false, row.arrows);
        combo.setBounds (0, 0, 184, 31);
        EXPECT_EQ (combo.getLabel().getBounds(), row.label);
        EXPECT_EQ (combo.getPreviousButton().isVisible(), row.arrows);
        EXPECT_EQ (combo.getNextButton().isVisible(), row.arrows);

        // The empty rectangles in the second table row are placeholders and are not compared.
        if (row.arrows)
        {
            EXPECT_EQ (combo.getPreviousButton().getBounds(), row.previous);
            EXPECT_EQ (combo.getNextButton().getBounds(), row.next);
        }
    }
}

TEST (HighlightComboTest, ShowsPlaceholderTextUntilTheOwnerSetsOne)
{
    HighlightCombo combo (false, true);
    EXPECT_EQ (combo.getText(), "Lorem Ipsum");
    combo.setText ("EXT: Triads");
    EXPECT_EQ (combo.getText(), "EXT: Triads");
}

TEST (HighlightComboTest, FieldAndArrowsCallTheirOwnCallbacks)
{
    HighlightCombo combo (false, true);
    combo.setBounds (0, 0, 184, 31);
    juce::StringArray calls;
    combo.onClick = [&] { calls.add ("click"); };
    combo.onPrevious = [&] { calls.add ("previous"); };
    combo.onNext = [&] { calls.add ("next"); };

    const auto now = juce::Time::getCurrentTime();
    // Only the press is sent, at a point inside the field, so onClick has to fire on mouse-down
    // without waiting for a release.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {40.0f, 10.0f},
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &combo, &combo,
                                  now, {40.0f, 10.0f}, now, 1, false);
    combo.mouseDown (press);
    Testing::click (combo.getPreviousButton());
    Testing::click (combo.getNextButton());

    // The calls are joined in order, so a missing, doubled or crossed callback changes the string.
    EXPECT_EQ (calls.joinIntoString (" "), "click previous next");
}

} // namespace
} // namespace Quorel::UI::Components
