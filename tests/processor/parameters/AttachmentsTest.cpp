/*
 * Checks that the button, combo box and slider attachments keep a control and a parameter in step
 * through ParameterManagerAttachment, in both directions. The fixture registers a small set of
 * parameters with a manager, and each test then moves either the control or the parameter and
 * looks at the other side. Notifications are recorded as lines of text, so one comparison checks
 * their content, order and number. Writes from another thread arrive only once the message loop
 * runs, so those tests pump it before checking the result.
 */
#include "processor/parameters/ButtonAttachment.h"
#include "processor/parameters/ComboBoxAttachment.h"
#include "processor/parameters/ParameterManagerAttachment.h"
#include "processor/parameters/SliderAttachment.h"

#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{

using Quorel::Core::Parameters::BigValue;
using Quorel::Core::Parameters::IAttachment;
using Quorel::Core::Parameters::ParamData;
using Quorel::Core::Parameters::ParameterManager;
using Quorel::Testing::runOnOtherThread;
using Type = ParamData::Type;

/** Writes every notification as a short line, in order. */
struct RecordingObserver : IAttachment::Observer
{
    // Only a value that is not final gets a suffix, so a plain "value -6" in an expected list also
    // asserts that the notification was final.
    void onAttachmentParameterChanged (IAttachment&, float value, bool isFinal) override
    {
        events.add ("value " + juce::String (value) + (isFinal ? "" : " (not final)"));
    }
    void onAttachmentParameterBigValueChanged (IAttachment&, const BigValue&) override { events.add ("id"); }
    void onAttachmentValueChangeBegin (IAttachment&) override { events.add ("begin"); }
    void onAttachmentValueChangeEnd (IAttachment&) override { events.add ("end"); }
    void onAttachmentGestureBegin (IAttachment&) override { events.add ("gesture begin"); }
    void onAttachmentGestureEnd (IAttachment&) override { events.add ("gesture end"); }

    // Hands over the lines and leaves the list empty, so each check covers only what arrived since
    // the previous take.
    juce::StringArray take() { return std::exchange (events, {}); }
    juce::StringArray events;
};

/** Counts what the host would see of one host parameter. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++values; }
    // Touches and releases are kept in order, so a test can tell a balanced pair from a doubled or
    // missing end.
    void parameterGestureChanged (int, bool starting) override { gestures.add (starting ? "touch" : "release"); }

    int values = 0;
    juce::StringArray gestures;
};

// Runs the message loop for 20 ms, which lets updates queued by another thread reach their
// observers on this one.
void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// Gives each test its own manager with nine parameters. Only "amount" and "host_switch" are host
// parameters, and a HostView listens to each of them; the others exist in the manager alone.
class AttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto level = record (Type::Float, "level", false, -36.0f);
        level.range = {-72.0f, 12.0f};
        level.label = "dB";

        auto stepped = record (Type::Float, "stepped", false, 2.0f);
        // The third number is the step, so stored values are multiples of 0.5.
        stepped.range = {0.0f, 10.0f, 0.5f};

        auto quarters = record (Type::Float, "quarters", false, 0.0f);
        // This range brings its own functions: a linear map from proportion to value, its inverse,
        // and a snap that rounds down to a multiple of 4. For 7 the snap gives 4 * floor (1.75) =
        // 4, where rounding to the nearest multiple would give 8.
        quarters.range = {0.0f, 16.0f, [] (float s, float e, float p) { return s + (e - s) * p; },
                          [] (float s, float e, float v) { return (v - s) / (e - s); },
                          [] (float, float, float v) { return 4.0f * std::floor (v / 4.0f); }};

        auto choice = record (Type::Choice, "choice", false, 0.0f);
        choice.choices = {"a", "b", "c", "d", "e"};

        // The edge case of a list whose first item is also its last.
        auto single = record (Type::Choice, "single", false, 0.0f);
        single.choices = {"only"};

        // There are four texts but only three identifiers: "none" takes position 0 without one, so
        // identifiers 1 to 3 belong to positions 1 to 3.
        auto pattern = record (Type::UuidChoice, "pattern", false, 0.0f);
        pattern.choices = {"none", "first", "second", "third"};
        for (unsigned char i = 1; i <= 3; ++i)
            pattern.uuidChoices.insert ({BigValue {i}, "item"});

        auto amount = record (Type::Float, "amount", true, 0.5f);

        juce::Array<ParamData> list {level,
                                     stepped,
                                     quarters,
                                     choice,
                                     single,
                                     pattern,
                                     amount,
                                     record (Type::Bool, "switch", false, 0.0f),
                                     record (Type::Bool, "host_switch", true, 0.0f)};
        manager.createParameters (list, processor, "test_state", nullptr);

        // The host parameters can be looked up only after createParameters has run, and the result
        // is used without a null check, so these ids must match host records in the list.
        manager.getHostParameter ("amount")->addListener (&amountHost);
        manager.getHostParameter ("host_switch")->addListener (&switchHost);
    }

    // The listeners are declared after the manager and so are destroyed before it. Removing them
    // here keeps the parameters from holding pointers to listeners that are gone.
    void TearDown() override
    {
        manager.getHostParameter ("amount")->removeListener (&amountHost);
        manager.getHostParameter ("host_switch")->removeListener (&switchHost);
    }

    // Fills in what every record needs and uses the id as the name too. Range, label and choices
    // keep their defaults until the caller sets them.
    static ParamData record (Type type, const char* id, bool host, float defaultValue)
    {
        ParamData r;
        r.type = type;
        r.id = id;
        r.name = id;
        r.isHostParameter = host;
        r.defaultValue = defaultValue;
        return r;
    }

    // Declared before the manager, so it is destroyed after the manager that was set up with it.
    Quorel::Testing::TestProcessor processor;
    ParameterManager manager;
    HostView amountHost, switchHost;
};

//==============================================================================
TEST_F (AttachmentTest, ManagerAttachmentNotifiesOnTheMessageThread)
{
    // Set before the attachment exists and different from the default of -36, so the initial
    // update below must report the current value.
    manager.setValue ("level", -12.0f, false);

    auto attachment = std::make_shared<ParameterManagerAttachment> (manager, "level");
    RecordingObserver observer;
    const Quorel::Core::Sequencer::ScopedObserver<RecordingObserver, IAttachment> registration (observer, *attachment);

    EXPECT_TRUE (observer.take().isEmpty()); // construction sends nothing
    attachment->sendInitialUpdate();
    EXPECT_EQ (observer.take(), juce::StringArray ({"value -12"}));

    // The second argument asks for begin and end lines around the value; the next call passes
    // false and gets the value line alone.
    attachment->setValue (-6.0f, true, false);
    EXPECT_EQ (observer.take(), juce::StringArray ({"begin", "value -6", "end"}));

    attachment->setValue (3, false, false);
    EXPECT_EQ (observer.take(), juce::StringArray ({"value 3"}));

    attachment->setValue (BigValue {7}, true, false); // ignored, but still bracketed
    EXPECT_EQ (observer.take(), juce::StringArray ({"begin", "end"}));
    // The identifier written above left the number from the call before it in place.
    EXPECT_FLOAT_EQ (manager.getValue ("level"), 3.0f);

    // Changes from other threads are delivered later, as one update with the latest value.
    runOnOtherThread (
        [this]
        {
            manager.setValue ("level", 1.0f, false);
            manager.setValue ("level", 2.0f, false);
        });
    // The loop has not run since the other thread wrote, so nothing may have arrived yet. After
    // draining, the two writes show up as a single line with the later value, 2.
    EXPECT_TRUE (observer.take().isEmpty());
    drainMessages();
    EXPECT_EQ (observer.take(), juce::StringArray ({"value 2"}));
}

TEST_F (AttachmentTest, ManagerAttachmentGestures)
{
    ParameterManagerAttachment attachment (manager, "amount");
    RecordingObserver observer;
    const Quorel::Core::Sequencer::ScopedObserver<RecordingObserver, IAttachment> registration (observer, attachment);

    // The two sides see different things: the host gets a touch, one value and a release, while
    // the attachment's observer gets the value line only.
    attachment.setValueAsCompleteGesture (0.75f);
    EXPECT_EQ (observer.take(), juce::StringArray ({"value 0.75"}));
    EXPECT_EQ (amountHost.gestures, juce::StringArray ({"touch", "release"}));
    EXPECT_EQ (amountHost.values, 1);

    attachment.beginGesture();
    attachment.endGesture();
    EXPECT_EQ (observer.take(), juce::StringArray ({"gesture begin", "gesture end"}));
    // The size is cumulative: two entries from the complete gesture above and two from this begin
    // and end.
    EXPECT_EQ (amountHost.gestures.size(), 4);

    // Hidden parameters have no host side, but observers still see the gesture.
    ParameterManagerAttachment hidden (manager, "level");
    RecordingObserver hiddenObserver;
    const Quorel::Core::Sequencer::ScopedObserver<RecordingObserver, IAttachment> hiddenRegistration (hiddenObserver,
                                                                                                      hidden);
    hidden.beginGesture();
    EXPECT_EQ (hiddenObserver.take(), juce::StringArray ({"gesture begin"}));
}

TEST_F (AttachmentTest, AnUnknownIdReadsZeroAndIgnoresEverything)
{
    ParameterManagerAttachment attachment (manager, "missing");
    RecordingObserver observer;
    const Quorel::Core::Sequencer::ScopedObserver<RecordingObserver, IAttachment> registration (observer, attachment);

    // An id the manager does not know gives a blank record: an empty id and the Float type.
    EXPECT_EQ (attachment.getParamData().id, "");
    EXPECT_EQ (attachment.getParamData().type, Type::Float);
    attachment.setValue (5.0f, false, true);
    attachment.setValueAsCompleteGesture (5.0f);
    attachment.sendInitialUpdate();
    // The three calls above leave a single line, a zero. Neither attempt to write 5 is reported or
    // stored.
    EXPECT_EQ (observer.take(), juce::StringArray ({"value 0"}));
    EXPECT_EQ (manager.getValue ("missing"), 0.0f);
}

//==============================================================================
TEST_F (AttachmentTest, ButtonFollowsTheValueAndSendsClicksAsGestures)
{
    juce::ToggleButton button;
    // Switched on before the adaptor is built, so the check below shows that construction alone
    // brings the button to the current value.
    manager.setValue ("host_switch", 1.0f, true);
    ButtonAttachment adaptor (manager, "host_switch", button);
    EXPECT_TRUE (button.getToggleState());

    // The button is on only above one half: 0.5 is still off and 0.51 is on. The last three cases
    // each flip the button, so a state left over from the case before cannot pass.
    const std::pair<float, bool> cases[] = {{0.5f, false}, {0.51f, true}, {0.0f, false}, {1.0f, true}};
    juce::ToggleButton hiddenButton;
    ButtonAttachment hiddenAdaptor (std::make_shared<ParameterManagerAttachment> (manager, "switch"), hiddenButton);

    for (const auto& [value, on] : cases)
    {
        SCOPED_TRACE (value);
        manager.setValue ("switch", value, false);
        EXPECT_EQ (hiddenButton.getToggleState(), on);
    }

    // A click, as the button reports it, becomes one complete gesture on the host parameter.
    juce::ToggleButton hostButton;
    // The value is still 1 from the start of the test, so this button begins switched on and
    // setting it to false below is a real change that notifies.
    ButtonAttachment hostAdaptor (manager, "host_switch", hostButton);
    switchHost.gestures.clear();
    hostButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (manager.getValue ("host_switch"), 0.0f);
    // The first button also follows this parameter. Exactly one touch and release shows that its
    // update does not come back as a second gesture.
    EXPECT_EQ (switchHost.gestures, juce::StringArray ({"touch", "release"}));
}

//==============================================================================
TEST_F (AttachmentTest, ComboBoxItemsAndSelections)
{
    juce::ComboBox combo;
    manager.setValue ("choice", 3, false);
    ComboBoxAttachment adaptor (manager, "choice", combo);

    ASSERT_EQ (combo.getNumItems(), 5);
    // Item ids start at 1 because a combo box uses id 0 for "nothing selected"; the item at index
    // 0 therefore has id 1.
    EXPECT_EQ (combo.getItemId (0), 1);
    EXPECT_EQ (combo.getItemText (4), "e");
    EXPECT_EQ (combo.getSelectedItemIndex(), 3);

    combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (manager.getValue ("choice"), 2.0f); // range 0..4, proportion 0.5

    // Clearing the selection sends nothing.
    combo.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (combo.getSelectedItemIndex(), -1);
    EXPECT_FLOAT_EQ (manager.getValue ("choice"), 2.0f);

    // Serves only as the attachment argument of the callback, which is called directly below so
    // that values reach the combo box without passing through the manager.
    ParameterManagerAttachment any (manager, "choice");
    // The order matters. 2.9 is cut down to index 2, not rounded to 3, and -1 matches no item, so
    // the selection stays at 2 from the case before. 0 and 4 are the two ends of the list.
    const std::pair<float, int> shown[] = {{2.9f, 2}, {-1.0f, 2}, {0.0f, 0}, {4.0f, 4}};
    for (const auto& [value, index] : shown)
    {
        SCOPED_TRACE (value);
        adaptor.onAttachmentParameterChanged (any, value, true);
        EXPECT_EQ (combo.getSelectedItemIndex(), index);
    }
}

TEST_F (AttachmentTest, ComboBoxWithOneItemSendsTheRangeStart)
{
    juce::ComboBox combo;
    manager.setValue ("single", 1.0f, false);
    ComboBoxAttachment adaptor (manager, "single", combo);

    // With five items, index 2 becomes the proportion 2 / 4. The same sum for a lone item would be
    // 0 / 0, so this checks that the range start is stored instead.
    combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (manager.getValue ("single"), 0.0f);
}

TEST_F (AttachmentTest, ComboBoxShowsIdentifierValuesAfterTheirPosition)
{
    juce::ComboBox combo;
    ComboBoxAttachment adaptor (manager, "pattern", combo);
    ParameterManagerAttachment any (manager, "pattern");

    // Identifier 9 is not in the record and must clear the selection. It comes after 3, so the -1
    // cannot simply be the state the combo box started in.
    const std::pair<BigValue, int> cases[] = {{BigValue {1}, 1}, {BigValue {3}, 3}, {BigValue {9}, -1}};
    for (const auto& [id, index] : cases)
    {
        SCOPED_TRACE (index);
        adaptor.onAttachmentParameterBigValueChanged (any, id);
        EXPECT_EQ (combo.getSelectedItemIndex(), index);
    }
}

//==============================================================================
struct CountingSlider : juce::Slider
{
    void valueChanged() override { ++valueChanges; }
    int valueChanges = 0;
};

TEST_F (AttachmentTest, SliderTakesRangeTextsAndDefaultFromTheRecord)
{
    CountingSlider slider;
    manager.setValue ("level", -24.0f, false);
    SliderAttachment adaptor (manager, "level", slider);

    EXPECT_DOUBLE_EQ (slider.getValue(), -24.0);
    // Counts calls of the slider's own valueChanged, which shows that taking the initial value
    // runs that hook and does not just move the slider silently.
    EXPECT_GE (slider.valueChanges, 1);
    EXPECT_DOUBLE_EQ (slider.getMinimum(), -72.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 12.0);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    // The double-click value is the record's default, -36, and not the -24 that is current when
    // the adaptor is built.
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), -36.0);
    EXPECT_EQ (slider.getTextFromValue (-36.0), "-36.0"); // the registered record has no label
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("-12.5"), -12.5);

    juce::Slider switchSlider;
    SliderAttachment switchAdaptor (manager, "switch", switchSlider);
    EXPECT_EQ (switchSlider.getTextFromValue (1.0), "On");
    EXPECT_EQ (switchSlider.getTextFromValue (0.0), "Off");
    EXPECT_DOUBLE_EQ (switchSlider.getValueFromText ("On"), 1.0);
    // Feeds the parsed text back through the slider, so the whole way from "On" to a stored 1 is
    // covered.
    switchSlider.setValue (switchSlider.getValueFromText ("On"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (manager.getValue ("switch"), 1.0f);

    juce::Slider choiceSlider;
    SliderAttachment choiceAdaptor (manager, "choice", choiceSlider);
    // Choice texts stand for their index: 2 shows "c", the third item, and "d" reads back as 3.
    EXPECT_EQ (choiceSlider.getTextFromValue (2.0), "c");
    EXPECT_DOUBLE_EQ (choiceSlider.getValueFromText ("d"), 3.0);
}

TEST_F (AttachmentTest, SliderSnapsThroughTheRecordsRange)
{
    juce::Slider stepped, quarters;
    SliderAttachment steppedAdaptor (manager, "stepped", stepped);
    SliderAttachment quartersAdaptor (manager, "quarters", quarters);

    // With a step of 0.5, 3.3 is nearer to 3.5 and 3.2 nearer to 3.0. Values outside the range end
    // at its limits, 42 at 10 and -1 at 0.
    const std::pair<double, float> steps[] = {{3.3, 3.5f}, {3.2, 3.0f}, {42.0, 10.0f}, {-1.0, 0.0f}};
    for (const auto& [moved, stored] : steps)
    {
        SCOPED_TRACE (moved);
        stepped.setValue (moved, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (manager.getValue ("stepped"), stored);
    }

    quarters.setValue (7.0, juce::sendNotificationSync); // its own snap: down to a multiple of 4
    EXPECT_FLOAT_EQ (manager.getValue ("quarters"), 4.0f);
    // Half of the slider's length gives 0 + 16 * 0.5 = 8, so the slider takes its proportions from
    // the record's range as well.
    EXPECT_DOUBLE_EQ (quarters.proportionOfLengthToValue (0.5), 8.0);
}

TEST_F (AttachmentTest, SliderMovesReachTheHostOnceWithBrackets)
{
    juce::Slider slider;
    auto attachment = std::make_shared<ParameterManagerAttachment> (manager, "amount");
    SliderAttachment adaptor (attachment, slider);
    RecordingObserver observer;
    // Registered after the adaptor is built, so anything sent during construction stays out of the
    // recorded lines.
    const Quorel::Core::Sequencer::ScopedObserver<RecordingObserver, IAttachment> registration (observer, *attachment);

    // The drag callbacks are called by hand, standing in for a mouse press and release. Each move
    // between them gets its own begin and end lines inside the one gesture.
    adaptor.sliderDragStarted (&slider);
    slider.setValue (0.25, juce::sendNotificationSync);
    slider.setValue (0.125, juce::sendNotificationSync);
    adaptor.sliderDragEnded (&slider);

    EXPECT_EQ (observer.take(), juce::StringArray ({"gesture begin", "begin", "value 0.25", "end", "begin",
                                                    "value 0.125", "end", "gesture end"}));
    EXPECT_EQ (amountHost.values, 2); // no echo goes back to the parameter
    EXPECT_EQ (amountHost.gestures, juce::StringArray ({"touch", "release"}));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.125);

    // The default comes back as an ordinary value change.
    slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (manager.getValue ("amount"), 0.5f);
}

// Every gesture the adaptor begins is ended once: at the release, or when the adaptor goes while the
// slider is still held, so no gesture is left open behind a rebuilt control.
TEST_F (AttachmentTest, SliderGesturesEndOnceAlsoWhenTheAdaptorGoesFirst)
{
    juce::Slider slider;
    auto attachment = std::make_shared<ParameterManagerAttachment> (manager, "amount");
    RecordingObserver observer;
    const Quorel::Core::Sequencer::ScopedObserver<RecordingObserver, IAttachment> registration (observer, *attachment);
    auto adaptor = std::make_unique<SliderAttachment> (attachment, slider);
    // Here the observer was registered before the adaptor was built, so lines from the
    // construction are dropped first.
    observer.take();

    adaptor->sliderDragStarted (&slider);
    adaptor->sliderDragEnded (&slider);
    // A second release without a new press must add nothing to the lines.
    adaptor->sliderDragEnded (&slider);
    EXPECT_EQ (observer.take(), juce::StringArray ({"gesture begin", "gesture end"}));

    adaptor->sliderDragStarted (&slider);
    // Destroying the adaptor during a drag has to send the missing end. The test still holds the
    // shared attachment, so the observer is there to receive it.
    adaptor.reset();
    EXPECT_EQ (observer.take(), juce::StringArray ({"gesture begin", "gesture end"}));
    EXPECT_EQ (amountHost.gestures, juce::StringArray ({"touch", "release", "touch", "release"}));
}

TEST_F (AttachmentTest, ADestroyedAdaptorGetsNoPendingUpdate)
{
    juce::Slider kept, dropped;
    auto attachment = std::make_shared<ParameterManagerAttachment> (manager, "level");
    SliderAttachment keptAdaptor (attachment, kept);
    auto droppedAdaptor = std::make_unique<SliderAttachment> (attachment, dropped);

    // The write leaves an update waiting for the message loop. The adaptor is destroyed before the
    // loop runs, which is the order under test.
    runOnOtherThread ([this] { manager.setValue ("level", 6.0f, false); });
    droppedAdaptor.reset();
    drainMessages();

    EXPECT_DOUBLE_EQ (kept.getValue(), 6.0);
    // The slider outlives its adaptor and keeps the default it was given at construction, while
    // the other slider on the same attachment moves to 6.
    EXPECT_DOUBLE_EQ (dropped.getValue(), -36.0);
}

} // namespace
