/*
 * Checks that dragging a right-edge resizer widens its target by the drag distance unless the
 * resizer is locked, and that setUpLabel parents, shows and styles a label. The fixture calls the
 * resizer's mouse handlers directly with hand-built events, so the result depends on those events
 * and not on a real pointer.
 */
#include "ui/timeline/EdgeResizer.h"
#include "ui/style/Fonts.h"
#include "ui/timeline/SetUpLabel.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

struct EdgeResizerTest : ::testing::Test
{
    juce::Component parent, target;
    // Takes a pointer to target, so target has to be declared first: it is then built before the
    // resizer and destroyed after it.
    EdgeResizer resizer {&target, nullptr, juce::ResizableEdgeComponent::rightEdge};

    EdgeResizerTest()
    {
        parent.setSize (300, 100);
        parent.addAndMakeVisible (target);
        target.setBounds (0, 0, 100, 50);
        target.addAndMakeVisible (resizer);
        resizer.setBounds (95, 0, 5, 50);
    }

    // Both events carry the same press position {2, 10}, so the offset of the drag is exactly by:
    // with 30 the pointer goes from x 2 to x 32.
    void drag (float by)
    {
        const auto flags = juce::ModifierKeys::leftButtonModifier;
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {2, 10},
                                      juce::ModifierKeys (flags), 1.0f, 0, 0, 0, 0, &resizer, &resizer, now, {2, 10},
                                      now, 1, false);
        const juce::MouseEvent moved (juce::Desktop::getInstance().getMainMouseSource(), {2 + by, 10},
                                      juce::ModifierKeys (flags), 1.0f, 0, 0, 0, 0, &resizer, &resizer, now, {2, 10},
                                      now, 1, true);
        resizer.mouseDown (press);
        resizer.mouseDrag (moved);
        resizer.mouseUp (moved);
    }
};

TEST_F (EdgeResizerTest, ALockedEdgeResizesNothing)
{
    resizer.setLocked (true);
    drag (30.0f);
    EXPECT_EQ (target.getWidth(), 100);

    resizer.setLocked (false);
    drag (30.0f);
    // The locked drag must leave no trace: 100 + 30 gives 130, while a drag stored and applied
    // late would give 160.
    EXPECT_EQ (target.getWidth(), 130);
}

TEST (SetUpLabel, StylesAndAddsTheLabel)
{
    juce::Component owner;
    juce::Label label;
    setUpLabel (owner, label, juce::Colours::red, "Name", 13.0f);
    EXPECT_EQ (label.getParentComponent(), &owner);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "Name");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ (label.getFont().getTypefaceName(), Style::getInterMediumTypeface().getTypefaceName());
}

} // namespace
} // namespace Quorel::UI::Components
