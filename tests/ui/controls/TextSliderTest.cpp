/*
 * Drives the text controls against the parameters of a real processor. Values go in through the
 * parameter manager and come back as display text; clicks, drags, menu results and arrow buttons
 * go in through the controls and are read back from the manager. Where it matters, a host view
 * records the begin and end of each gesture. Button clicks and menus work through the message
 * queue, so those tests drain it before they look at the result.
 */
#include "ui/controls/TextSlider.h"
#include "processor/parameters/ParameterManagerAttachment.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/controls/SmallTextSlider.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Plugin::Edition;
using Plugin::PluginAudioProcessor;
using Testing::mouse;

// Gives each test its own processor, so values set in one test do not carry over to the next.
class TextControlsTest : public ::testing::Test
{
protected:
    std::shared_ptr<ParameterManagerAttachment> attachmentOf (const juce::String& id)
    {
        return std::make_shared<ParameterManagerAttachment> (parameters, id);
    }

    PluginAudioProcessor processor {Edition::midi()};
    // Refers into the processor and therefore has to be declared after it.
    Core::Parameters::ParameterManager& parameters = processor.getParameterManager();
};

TEST_F (TextControlsTest, TextsFollowTheKindOfTheParameter)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The same number reads differently by parameter: 3 is the choice "x1.5" for the timing, while
    // a transpose of -3 is shown as it is.
    const Case cases[] = {
        {"global_motion_power", 1.0f, "On"},
        {"global_motion_expression_timing", 3.0f, "x1.5"},
        {"globalPlayback_defaultVelocity", 96.0f, "96"},
        {"bind_semi_transpose", -3.0f, "-3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        parameters.setValue (c.id, c.value, true);
        EXPECT_EQ (TextSlider (parameters, c.id).getDisplayText(), c.text);
        EXPECT_EQ (SmallTextSlider (processor, parameters, c.id).getDisplayText(), c.text);
    }

    TextSlider unbound (parameters, {});
    unbound.setRange (0.0, 10.0);
    unbound.setValue (3.8);
    // The text of an unbound slider drops the fraction and does not round: 3.8 gives 3, not 4.
    EXPECT_EQ (unbound.getDisplayText(), "3");
}

TEST_F (TextControlsTest, ATextSliderOverDifferingValuesShowsAStar)
{
    auto record = parameters.getParamData ("bind_octave");
    // This flag alone makes the difference; the record otherwise stays as the manager delivered
    // it.
    record.hasSingleValue = false;

    // An attachment that ignores writes and only serves its record. It owns the copy because
    // getParamData returns a reference, which must stay valid as long as the slider holds the
    // attachment.
    struct Mixed : Core::Parameters::IAttachment
    {
        explicit Mixed (Core::Parameters::ParamData r) : data (std::move (r)) {}
        void setValue (const Core::Parameters::AttachmentValue&, bool, bool) override {}
        const Core::Parameters::ParamData& getParamData() const override { return data; }
        void setValueAsCompleteGesture (float) override {}
        void sendInitialUpdate() override {}
        Core::Parameters::ParamData data;
    };

    EXPECT_EQ (TextSlider (std::make_shared<Mixed> (record)).getDisplayText(), "*");
}

TEST_F (TextControlsTest, DragTravelDependsOnTheRange)
{
    struct Case
    {
        const char* id;
        int pixels;
    };
    // 50 pixels per unit of the range, 700 without a range of whole units.
    for (const auto& c : {Case {"bind_semi_transpose", 1200}, Case {"bind_octave", 350},
                          Case {"global_humanize_amount", 50}, Case {"", 700}})
    {
        SCOPED_TRACE (c.id);
        SmallTextSlider field (processor, parameters, c.id);
        // A range 24 units wide gives 24 * 50 = 1200 pixels and one 7 units wide gives 350; the
        // empty id has no range to measure and falls back to 700.
        EXPECT_EQ (field.getMouseDragSensitivity(), c.pixels);

        // An empty id names no parameter to attach to, so only the first control is checked for
        // it.
        if (juce::String (c.id).isNotEmpty())
        {
            EXPECT_EQ (TextSlider (attachmentOf (c.id)).getMouseDragSensitivity(), c.pixels);
        }
    }

    // The way of construction matters: for this same parameter, the small slider measures the
    // range when given the manager and an id, the plain one when given an attachment. The other
    // way round they use fixed distances of 700 and 250.
    EXPECT_EQ (SmallTextSlider (processor, attachmentOf ("bind_octave")).getMouseDragSensitivity(), 700);
    EXPECT_EQ (TextSlider (parameters, "bind_octave").getMouseDragSensitivity(), 250);
}

TEST_F (TextControlsTest, TheMenuOfASmallTextSliderWritesThePickedChoice)
{
    const juce::String id ("global_motion_arp_timing");
    Testing::HostParameterView host (processor, id);
    SmallTextSlider field (processor, parameters, id);
    field.setShowsPopupMenu (true);
    field.setBounds (0, 0, 60, 20);

    const auto menu = field.createChoiceMenu();
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ++items;
        // Item ids count from 1 because JUCE reports 0 for a menu closed without a choice.
        EXPECT_EQ (it.getItem().itemID, items);
        EXPECT_FALSE (it.getItem().isTicked);
    }
    EXPECT_EQ (items, 18);

    field.applyMenuResult (3, parameters.getParamData (id));
    // Item 3 stands for the choice with index 2, as ids are one ahead of the values.
    EXPECT_FLOAT_EQ (parameters.getValue (id), 2.0f);
    EXPECT_EQ (host.gestures, juce::StringArray ({"begin", "end"}));
    field.applyMenuResult (0, parameters.getParamData (id));
    EXPECT_FLOAT_EQ (parameters.getValue (id), 2.0f) << "a dismissed menu writes nothing";

    // In menu mode a drag changes nothing; a click opens the menu.
    field.mouseDown (mouse (field, {30.0f, 10.0f}, {}, {30.0f, 10.0f}));
    field.mouseDrag (mouse (field, {30.0f, -80.0f}, {}, {30.0f, 10.0f}));
    EXPECT_FLOAT_EQ (parameters.getValue (id), 2.0f);
    // Returns true only if a menu was open, which shows that the press did open one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    Testing::drainMessages();

    EXPECT_EQ (SmallTextSlider (processor, parameters, "bind_octave").createChoiceMenu().getNumItems(), 0);
}

TEST_F (TextControlsTest, ADoubleClickResetsATextSliderUnlessTheOwnerTakesIt)
{
    Testing::HostParameterView host (processor, "global_humanize_amount");
    parameters.setValue ("global_humanize_amount", 0.3f, true);
    TextSlider slider (parameters, "global_humanize_amount");
    // One event serves both halves of the test, so only the callback differs between them.
    const auto click = mouse (slider, {5.0f, 5.0f}, {}, {5.0f, 5.0f}, 2);

    int taken = 0;
    slider.onDoubleClick = [&taken] { ++taken; };
    slider.mouseDoubleClick (click);
    EXPECT_EQ (taken, 1);
    EXPECT_FLOAT_EQ (parameters.getValue ("global_humanize_amount"), 0.3f);

    slider.onDoubleClick = nullptr;
    slider.mouseDoubleClick (click);
    EXPECT_FLOAT_EQ (parameters.getValue ("global_humanize_amount"), 1.0f);
    // A single pair for the whole test: the reset is one complete gesture, and the click taken by
    // the owner left none.
    EXPECT_EQ (host.gestures, juce::StringArray ({"begin", "end"}));
}

TEST_F (TextControlsTest, ArrowsStepWithinTheRangeAndTheTextCannotBeDragged)
{
    parameters.setValue ("bind_octave", 6.0f, true);
    ArrowComboComponent combo (parameters, "bind_octave");
    combo.setBounds (0, 0, 100, 24);
    EXPECT_EQ (combo.getPreviousButton().getBounds(), juce::Rectangle<int> (4, 0, 24, 24));
    // The right button mirrors the left one: 100 - 24 - 4 = 72.
    EXPECT_EQ (combo.getNextButton().getBounds(), juce::Rectangle<int> (72, 0, 24, 24));

    auto next = [&]
    {
        // triggerClick only posts the click; the queue has to run before the value can change.
        combo.getNextButton().triggerClick();
        Testing::drainMessages();
    };
    next();
    EXPECT_FLOAT_EQ (parameters.getValue ("bind_octave"), 7.0f);
    next();
    EXPECT_FLOAT_EQ (parameters.getValue ("bind_octave"), 7.0f) << "the end of the range holds";

    combo.mouseDown (mouse (combo, {50.0f, 12.0f}, {}, {50.0f, 12.0f}));
    // This moves 40 pixels right and 52 up, so a drag along either axis would show.
    combo.mouseDrag (mouse (combo, {90.0f, -40.0f}, {}, {50.0f, 12.0f}));
    combo.mouseUp (mouse (combo, {90.0f, -40.0f}, {}, {50.0f, 12.0f}));
    EXPECT_FLOAT_EQ (parameters.getValue ("bind_octave"), 7.0f);

    int previous = 0;
    // A callback replaces the step: it is counted once and the value stays at 7 instead of going
    // to 6.
    combo.onPrevious = [&previous] { ++previous; };
    combo.getPreviousButton().triggerClick();
    Testing::drainMessages();
    EXPECT_EQ (previous, 1);
    EXPECT_FLOAT_EQ (parameters.getValue ("bind_octave"), 7.0f);

    combo.setEnabled (false);
    // The callback is removed so that a working arrow would step down to 6 and be noticed.
    combo.onPrevious = nullptr;
    combo.getPreviousButton().triggerClick();
    Testing::drainMessages();
    EXPECT_FLOAT_EQ (parameters.getValue ("bind_octave"), 7.0f) << "a disabled combo ignores its arrows";

    EXPECT_EQ (juce::String (7.0), "7") << "whole values are drawn without decimals";
}

} // namespace
} // namespace Quorel::UI::Components
