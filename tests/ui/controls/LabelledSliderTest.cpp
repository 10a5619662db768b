/*
 * Binds the plug-in's slider controls to real processor parameters and checks that values travel
 * both ways between them. The fixture owns a processor, and each test builds controls on its
 * parameter manager, either through an attachment or from the manager and an id. Synthetic mouse
 * events, host writes and typed text go in at one end; the parameter, the control's value and its
 * label text are read at the other. Controls are locals of a test body, so they are destroyed
 * before the processor they listen to. A change made on another thread needs a turn of the message
 * loop before the control shows it.
 */
#include "processor/parameters/ParameterManagerAttachment.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/controls/HorizontalSlider.h"
#include "ui/controls/HorizontalSliderWithMeter.h"
#include "ui/controls/RotarySlider.h"
#include "ui/controls/SmallTextSlider.h"
#include "ui/controls/TextSlider.h"
#include "ui/controls/VerticalSlider.h"
#include "ui/controls/VerticalSliderWithMeter.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace Quorel::UI::Components
{
namespace
{
using Plugin::Edition;
using Plugin::PluginAudioProcessor;
using Testing::HostParameterView;
using Testing::mouse;
using Testing::shift;

// A host parameter with a range of its own (0 to 1 in steps of 0.01, default 1).
const juce::String amountId ("global_humanize_amount");

class BoundControlsTest : public ::testing::Test
{
public:
    // Public because the factories in the control table call it through a reference to this base
    // class, which C++ forbids for a protected member even inside a derived test. Each call makes
    // a new attachment, so two controls on one id share the parameter and not the attachment.
    std::shared_ptr<ParameterManagerAttachment> attachmentOf (const juce::String& id)
    {
        return std::make_shared<ParameterManagerAttachment> (parameters, id);
    }

protected:
    // Must stay above the reference below: members are initialised in declaration order, and the
    // reference is taken from this processor.
    PluginAudioProcessor processor {Edition::midi()};
    Core::Parameters::ParameterManager& parameters = processor.getParameterManager();
};

struct ControlCase
{
    const char* name;
    // Builds the control on demand, so that it is created after the test has set the parameter and
    // has to pick up a value that is already there.
    std::function<std::unique_ptr<juce::Slider> (BoundControlsTest&, PluginAudioProcessor&)> make;
    // False for a control that leaves the parameter as it was when double-clicked.
    bool doubleClickResets;
};

TEST_F (BoundControlsTest, EveryControlFollowsItsParameterBothWaysAndResetsOnADoubleClick)
{
    auto& manager = parameters;
    const ControlCase cases[] = {
        {"rotary",
         [] (BoundControlsTest& t, PluginAudioProcessor&)
         { return std::make_unique<RotarySlider> (t.attachmentOf (amountId), "Amount", 0); },
         true},
        {"vertical",
         [] (BoundControlsTest& t, PluginAudioProcessor&)
         { return std::make_unique<VerticalSlider> (t.attachmentOf (amountId), "Amount"); },
         true},
        {"horizontal",
         [] (BoundControlsTest& t, PluginAudioProcessor& p)
         { return std::make_unique<HorizontalSlider> (p, t.attachmentOf (amountId)); },
         true},
        {"vertical meter",
         [] (BoundControlsTest& t, PluginAudioProcessor&)
         { return std::make_unique<VerticalSliderWithMeter> (t.attachmentOf (amountId), "Volume"); },
         true},
        {"horizontal meter",
         [&manager] (BoundControlsTest&, PluginAudioProcessor&)
         { return std::make_unique<HorizontalSliderWithMeter> (manager, amountId, "Threshold", -72.0f, 12.0f); },
         true},
        {"text slider from the manager",
         [&manager] (BoundControlsTest&, PluginAudioProcessor&)
         { return std::make_unique<TextSlider> (manager, amountId); },
         true},
        {"text slider from an attachment",
         [] (BoundControlsTest& t, PluginAudioProcessor&)
         { return std::make_unique<TextSlider> (t.attachmentOf (amountId)); },
         true},
        {"small text slider",
         [&manager] (BoundControlsTest&, PluginAudioProcessor& p)
         { return std::make_unique<SmallTextSlider> (p, manager, amountId); },
         false},
        {"arrow combo",
         [&manager] (BoundControlsTest&, PluginAudioProcessor&)
         { return std::make_unique<ArrowComboComponent> (manager, amountId); },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the control exists, to test what it reads on construction. It also undoes the
        // 1.0 or 0.7 that the previous case left in the shared parameter.
        parameters.setValue (amountId, 0.25f, true);
        auto control = c.make (*this, processor);
        control->setBounds (0, 0, 120, 120);
        EXPECT_DOUBLE_EQ (control->getValue(), 0.25) << "takes the value it finds";

        parameters.setValue (amountId, 0.4f, true);
        EXPECT_NEAR (control->getValue(), 0.4, 1.0e-6) << "follows the parameter";

        // The synchronous notification makes the write reach the parameter before this call
        // returns, so the next line can read it without running the message loop.
        control->setValue (0.7, juce::sendNotificationSync);
        EXPECT_NEAR (parameters.getValue (amountId), 0.7f, 1.0e-6f) << "writes the parameter";

        // The press position equals the event position, so the helper does not mark the event as a
        // drag; the last argument makes it a second click.
        control->mouseDoubleClick (mouse (*control, {60.0f, 60.0f}, {}, {60.0f, 60.0f}, 2));
        Testing::drainMessages(); // the arrow combo sets its default asynchronously
        // The default is 1.0. A control that does not reset must still hold the 0.7 written above.
        EXPECT_NEAR (parameters.getValue (amountId), c.doubleClickResets ? 1.0f : 0.7f, 1.0e-6f);
    }
}

TEST_F (BoundControlsTest, AltClickReturnsAKnobToItsDefault)
{
    parameters.setValue (amountId, 0.2f, true);
    RotarySlider knob (attachmentOf (amountId), "Amount", 0);
    knob.setBounds (0, 0, 58, 58);
    // The helper adds the left button to the modifiers given, so this is a left click with alt
    // held. Passing the same point as press position keeps it a click; the helper's default of (0,
    // 0) would mark it as moved.
    const auto click =
        mouse (knob, {29.0f, 29.0f}, juce::ModifierKeys (juce::ModifierKeys::altModifier), {29.0f, 29.0f});
    knob.mouseDown (click);
    knob.mouseUp (click);
    EXPECT_FLOAT_EQ (parameters.getValue (amountId), 1.0f);
}

TEST_F (BoundControlsTest, ShiftMidDragGoesOnFromTheValueThreeTimesSlowerAsOneHostGesture)
{
    HostParameterView host (processor, amountId);
    parameters.setValue (amountId, 0.0f, true);
    RotarySlider knob (attachmentOf (amountId), "Amount", 0);
    knob.setBounds (0, 0, 58, 58);
    const juce::Point<float> start (29.0f, 29.0f);

    knob.mouseDown (mouse (knob, start, {}, start));
    knob.mouseDrag (mouse (knob, start + juce::Point<float> (25.0f, 0.0f), {}, start));
    // 25 of 250 pixels is 0.1 of the range. The tolerance is just over one step of 0.01, which
    // leaves room for the value to snap to a neighbouring step.
    EXPECT_NEAR (knob.getValue(), 0.1, 0.011) << "250 pixels for the whole range";

    // Shift is pressed at the point reached: no jump, then 750 pixels for the whole range.
    knob.mouseDrag (mouse (knob, start + juce::Point<float> (25.0f, 0.0f), shift, start));
    EXPECT_NEAR (knob.getValue(), 0.1, 0.011);
    EXPECT_TRUE (knob.isFineDragging());
    knob.mouseDrag (mouse (knob, start + juce::Point<float> (25.0f, -75.0f), shift, start));
    // 75 of 750 pixels adds 0.1 to the 0.1 already reached. At normal speed the same travel would
    // have added 0.3.
    EXPECT_NEAR (knob.getValue(), 0.2, 0.011) << "up counts like right";

    // Released again: normal travel from where it is.
    knob.mouseDrag (mouse (knob, start + juce::Point<float> (25.0f, -75.0f), {}, start));
    // The event before this one repeats the old position without shift, so the speed changes with
    // no travel. These 25 pixels then count at the normal rate: 0.2 + 0.1 = 0.3.
    knob.mouseDrag (mouse (knob, start + juce::Point<float> (50.0f, -75.0f), {}, start));
    EXPECT_NEAR (knob.getValue(), 0.3, 0.011);
    knob.mouseUp (mouse (knob, start + juce::Point<float> (50.0f, -75.0f), {}, start));

    EXPECT_FALSE (knob.isFineDragging());
    EXPECT_NEAR (parameters.getValue (amountId), 0.3f, 0.011f);
    // Pressing and releasing shift changes the speed twice within the drag, yet the host must see
    // a single begin and end, or it would take one drag for several edits.
    EXPECT_EQ (host.gestures, juce::StringArray ({"begin", "end"}));
    EXPECT_GT (host.values, 0);
}

TEST_F (BoundControlsTest, FadersDragOverTheirSliderAreaAndThreeTimesThatWithShift)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<LabelledSlider> fader;
        juce::Rectangle<int> bounds;
        // Pixels of drag for the whole range. The bounds below are chosen to leave 100 pixels of
        // slider area, for example 116 high for the vertical fader, and the fine travel is three
        // times that. With no area left both come out as 1, so the factor of three does not hold
        // there.
        int normal, fine;
    };
    Case cases[] = {
        {"vertical", std::make_unique<VerticalSlider> (attachmentOf (amountId), "A"), {0, 0, 20, 116}, 100, 300},
        {"horizontal",
         std::make_unique<HorizontalSlider> (processor, attachmentOf (amountId)),
         {0, 0, 114, 20},
         100,
         300},
        {"vertical meter",
         std::make_unique<VerticalSliderWithMeter> (attachmentOf (amountId), "V"),
         {0, 0, 30, 124},
         100,
         300},
        {"horizontal meter",
         std::make_unique<HorizontalSliderWithMeter> (parameters, amountId, "T", -72.0f, 12.0f),
         {0, 0, 124, 30},
         100,
         300},
        // No slider region is left: the framework's smallest travel.
        {"vertical at 16 pixels",
         std::make_unique<VerticalSlider> (attachmentOf (amountId), "A"),
         {0, 0, 20, 16},
         1,
         1},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.fader->setBounds (c.bounds);
        EXPECT_EQ (c.fader->getNormalDragSensitivity(), c.normal);
        EXPECT_EQ (c.fader->getFineDragSensitivity(), c.fine);
    }

    // A drag moves the thumb with the pointer; a click on the track moves nothing.
    parameters.setValue (amountId, 0.5f, true);
    // Still has the 100 pixels of travel set in the loop. The other faders are bound to the same
    // parameter and follow along.
    auto& vertical = *cases[0].fader;
    const juce::Point<float> start (10.0f, 20.0f);
    vertical.mouseDown (mouse (vertical, start, {}, start));
    // The press is far above the middle of the fader, where a control that snapped to the pointer
    // would already have jumped.
    EXPECT_DOUBLE_EQ (vertical.getValue(), 0.5);
    vertical.mouseDrag (mouse (vertical, start - juce::Point<float> (0.0f, 30.0f), {}, start));
    vertical.mouseUp (mouse (vertical, start - juce::Point<float> (0.0f, 30.0f), {}, start));
    // 30 pixels up out of 100 adds 0.3 to 0.5.
    EXPECT_NEAR (vertical.getValue(), 0.8, 0.011);
}

TEST_F (BoundControlsTest, HostAutomationOfTheGlobalMotionSwitchMovesItsControl)
{
    const juce::String id ("global_motion_power");
    TextSlider control (parameters, id);
    EXPECT_EQ (control.getDisplayText(), "Off");

    // Hosts automate from their own threads; the control follows on the message thread.
    std::thread hostThread ([&] { parameters.getHostParameter (id)->setValueNotifyingHost (1.0f); });
    hostThread.join();
    // The write came from another thread, so the control has to wait for the message loop to learn
    // of it.
    Testing::drainMessages();
    EXPECT_DOUBLE_EQ (control.getValue(), 1.0);
    EXPECT_EQ (control.getDisplayText(), "On");

    // Written on the message thread this time, so the control has followed by the next line
    // without a drain.
    parameters.getHostParameter (id)->setValueNotifyingHost (0.0f);
    EXPECT_DOUBLE_EQ (control.getValue(), 0.0);
}

TEST_F (BoundControlsTest, ValueTextsFollowTheKindOfTheParameter)
{
    struct Case
    {
        const char* id;
        float value;
        const char* rotary;
        const char* fader;
    };
    // The same value can read differently on the two controls: the octave keeps a decimal on the
    // knob and loses it on the fader.
    const Case cases[] = {
        {"global_humanize_amount", 0.42f, "42%", "42%"},
        {"global_motion_arp_timing", 3.0f, "1/2", "1/2"},
        {"bind_octave", 5.0f, "5.0", "5"},
        {"globalPlayback_defaultVelocity", 96.0f, "96", "96"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        parameters.setValue (c.id, c.value, true);
        RotarySlider knob (attachmentOf (c.id), "Knob", 0);
        VerticalSlider fader (attachmentOf (c.id), "Fader");

        // Switches both labels to their value before anyone listens, so the text a listener gets
        // is the value and not the name.
        for (auto* emitter : std::initializer_list<LabelledSlider*> {&knob, &fader})
            emitter->beginValueDisplay();

        struct Shown : Utility::ControlAttachedLabelEmitter::Listener
        {
            void controlLabelTextChanged (const juce::String& text) override { last = text; }
            juce::String last;
        } knobText, faderText;
        // Nothing else changes before the texts are checked, so adding a listener must itself
        // deliver the current text.
        knob.addListener (&knobText);
        fader.addListener (&faderText);
        EXPECT_EQ (knobText.last, c.rotary);
        EXPECT_EQ (faderText.last, c.fader);
        // The listeners are declared after the controls and are destroyed first, so they have to
        // be taken off before the scope ends.
        knob.removeListener (&knobText);
        fader.removeListener (&faderText);
    }

    // A switch leaves a fader's value text alone.
    EXPECT_EQ (LabelledSlider::faderValueText (parameters.getParamData ("global_motion_power"), 1.0), std::nullopt);
}

TEST_F (BoundControlsTest, ADisabledSliderIsHalfTransparentAndShowsNoValueUnderThePointer)
{
    RotarySlider knob (attachmentOf (amountId), "Amount", 0);
    knob.setBounds (0, 0, 58, 58);
    knob.mouseEnter (mouse (knob, {10.0f, 10.0f}));
    EXPECT_TRUE (knob.isShowingValue());
    knob.mouseExit (mouse (knob, {70.0f, 70.0f}));
    EXPECT_FALSE (knob.isShowingValue());

    knob.setEnabled (false);
    // JUCE stores a component's alpha in 8 bits, so a half comes back as about 128/255 = 0.502;
    // full opacity below is exact.
    EXPECT_NEAR (knob.getAlpha(), 0.5f, 0.01f);
    knob.mouseEnter (mouse (knob, {10.0f, 10.0f}));
    EXPECT_FALSE (knob.isShowingValue());
    knob.setEnabled (true);
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
}

TEST_F (BoundControlsTest, ATypedValueIsParsedByTheSliderAndShown)
{
    VerticalSlider fader (attachmentOf ("bind_octave"), "Octave");
    fader.applyTypedValue ("6");
    Testing::drainMessages();
    EXPECT_FLOAT_EQ (parameters.getValue ("bind_octave"), 6.0f);
    // The value shows although no pointer has entered the fader: typing alone turns the display
    // on.
    EXPECT_TRUE (fader.isShowingValue());
}

} // namespace
} // namespace Quorel::UI::Components
