/*
 * Exercises three small widgets: a label that slides a long text into view, a single-line text
 * field with a placeholder, and a round toggle bound to a boolean parameter. The label works on
 * timers, so its tests run the message loop, either until a condition holds or for a fixed time
 * when nothing is supposed to happen. The field and the circle are judged by the alpha of rendered
 * pixels. The toggle is also checked against a parameter manager, in both directions.
 */
#include "processor/parameters/ParameterManager.h"
#include "ui/widgets/CircleToggle.h"
#include "ui/widgets/ScrollableLabel.h"
#include "ui/widgets/TextEditor.h"

#include "tests/processor/parameters/TestProcessor.h"
#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Style::Testing::alphaAt;
using Style::Testing::maxAlphaIn;
using Style::Testing::render;

void waitMs (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs the message loop in short slices until done() holds, for at most ten seconds. */
template <typename Predicate>
bool pumpUntil (Predicate done)
{
    // A deadline instead of a fixed wait: a fast machine goes on as soon as the condition holds,
    // and a slow one gets more time before the test fails.
    const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
    while (!done() && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    // Asked once more, so a condition met during the last slice still counts.
    return done();
}

class ScrollableLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a border the text has the full 60 pixels, the width that the overflow and the
        // drawing areas below are worked out from.
        label.setBorderSize ({});
        label.setBounds (0, 0, 60, 20);
    }

    ScrollableLabel label {"Cmaj7(#11) over G in second inversion"};
};

TEST_F (ScrollableLabelTest, ALongTextSlidesLeftUntilItsEndShowsAndStopsThere)
{
    ASSERT_TRUE (label.needsScrolling());
    // The distance the text has to travel: a text 200 pixels wide would overflow by 140 and end at
    // x = -140.
    const int overflow = label.getTextWidth() - 60;
    label.scrollLabelStart();
    EXPECT_FALSE (label.isScrolling()) << "waits half a second first";

    // Each step moves the text a fortieth of the way; a loaded machine only takes the steps later.
    ASSERT_TRUE (pumpUntil ([this] { return label.getProgress() > 0.0f; }));
    // The condition is checked about every millisecond, so the loop above returns soon after the
    // first step of 1/40, or 0.025, long before the end.
    EXPECT_LT (label.getProgress(), 1.0f);
    EXPECT_LT (label.getDrawingArea().getX(), 0);

    ASSERT_TRUE (pumpUntil ([this] { return !label.isScrolling(); }));
    EXPECT_EQ (label.getProgress(), 1.0f);
    EXPECT_FALSE (label.isScrolling());
    // The area grows to the whole text and moves left by the overflow, which puts its right edge
    // at 60, the edge of the label.
    EXPECT_EQ (label.getDrawingArea(), juce::Rectangle<int> (-overflow, 0, label.getTextWidth(), 20));

    label.scrollLabelStop();
    EXPECT_EQ (label.getProgress(), 0.0f);
    EXPECT_EQ (label.getDrawingArea(), juce::Rectangle<int> (0, 0, 60, 20));
}

TEST_F (ScrollableLabelTest, LeavingBeforeTheDelayLeavesTheTextUnmoved)
{
    label.scrollLabelStart();
    label.scrollLabelStop();
    // Longer than the half-second delay, so a start that was still pending would have moved the
    // text by now.
    waitMs (700);
    EXPECT_EQ (label.getProgress(), 0.0f);
    EXPECT_FALSE (label.isScrolling());
}

TEST_F (ScrollableLabelTest, ATextThatFitsNeverScrollsAndChangesAreMeasured)
{
    label.setText ("Cm", juce::dontSendNotification);
    EXPECT_FALSE (label.needsScrolling());
    label.scrollLabelStart();
    waitMs (700);
    EXPECT_FALSE (label.isScrolling());
    EXPECT_EQ (label.getProgress(), 0.0f);

    label.setText ("Cmaj7(#11) over G in second inversion", juce::sendNotificationSync);
    EXPECT_TRUE (label.needsScrolling());

    // The attributed text is measured instead while it is drawn.
    juce::AttributedString shortText;
    shortText.append ("G7", label.getFont());
    // The plain text stays the long one, so only measuring the attributed text can give the result
    // below.
    label.setAttributedText (shortText);
    label.setDrawsAttributedString (true);
    EXPECT_FALSE (label.needsScrolling());
}

TEST (TextEditorTest, PlaceholderShowsOnlyWhileEmptyAndThePillFrameAlways)
{
    TextEditor field ("trackName", "Enter a name for the new track");
    EXPECT_EQ (field.getName(), "trackName");
    EXPECT_EQ (field.getLeftIndent(), 12);
    EXPECT_FALSE (field.isMultiLine());
    EXPECT_FALSE (field.isReadOnly());
    field.setBounds (0, 0, 300, 24);
    // Only what the field draws over the framework's editor is looked at.
    for (auto id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                    juce::TextEditor::focusedOutlineColourId})
        field.setColour (id, juce::Colours::transparentBlack);

    // Covers x from 150 to 290. The long placeholder reaches this far, but "Bass", which starts
    // near the left indent of 12, does not, so the area tells the two apart.
    const juce::Rectangle<int> farRight (150, 4, 140, 16);
    EXPECT_GT (maxAlphaIn (render (field), farRight), 0) << "placeholder text";
    // 0x1a is 26/255, a frame of about 10 % opacity, sampled in the middle of the top edge and
    // expected again once there is text.
    EXPECT_NEAR (alphaAt (render (field), 150, 0), 0x1a, 2) << "pill frame";

    field.setText ("Bass", false);
    EXPECT_EQ (maxAlphaIn (render (field), farRight), 0);
    EXPECT_NEAR (alphaAt (render (field), 150, 0), 0x1a, 2);
}

class CircleToggleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using Quorel::Core::Parameters::ParamData;
        ParamData power;
        power.type = ParamData::Type::Bool;
        power.id = "global_motion_power";
        power.name = "Motion";
        juce::Array<ParamData> list {power};
        manager.createParameters (list, processor, "test_state", nullptr);
    }

    Quorel::Testing::TestProcessor processor;
    Quorel::Core::Parameters::ParameterManager manager;
};

TEST_F (CircleToggleTest, FollowsAndWritesItsParameter)
{
    CircleToggle toggle (manager, "global_motion_power");
    EXPECT_FALSE (toggle.getToggleState());
    manager.setValue ("global_motion_power", 1.0f, false);
    // The new value is given time to reach the toggle through the message loop. The opposite
    // direction below needs no wait, as it notifies synchronously.
    waitMs (20);
    EXPECT_TRUE (toggle.getToggleState());

    toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (manager.getValue ("global_motion_power"), 0.0f);
    // Returning false leaves the space key unhandled, so it can pass on to the parent components.
    EXPECT_FALSE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));

    // Made without a parameter id, so turning it on must leave the manager's value at the 0
    // written just before.
    CircleToggle unbound (manager, {});
    unbound.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (manager.getValue ("global_motion_power"), 0.0f);
}

TEST_F (CircleToggleTest, PaddingGrowsTheClickableAreaAndTheCircleKeepsItsSize)
{
    CircleToggle toggle (manager, {});
    // The padding is added on each side: 10 - 4 = 6 for the position and 20 + 2 * 4 = 28 for the
    // size. The circle then starts at 4 within the component and stays 20 wide.
    toggle.setBoundsWithPadding ({10, 10, 20, 20}, 4);
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (6, 6, 28, 28));
    EXPECT_EQ (toggle.getCircleBounds(), juce::Rectangle<float> (4.0f, 4.0f, 20.0f, 20.0f));

    struct Case
    {
        bool on, enabled, filled;
    };
    // The last case shows that a disabled toggle is not filled even while it is on.
    for (const auto& c : {Case {true, true, true}, Case {false, true, false}, Case {true, false, false}})
    {
        toggle.setToggleState (c.on, juce::dontSendNotification);
        toggle.setEnabled (c.enabled);
        const auto image = render (toggle);
        EXPECT_EQ (alphaAt (image, 14, 14) > 0, c.filled) << c.on << c.enabled;
        EXPECT_GT (alphaAt (image, 14, 4), 0) << "the circle's edge";
        EXPECT_EQ (alphaAt (image, 1, 14), 0) << "the padding stays empty";
    }
}

} // namespace
} // namespace Quorel::UI::Components
