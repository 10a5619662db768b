/*
 * Tests the combo boxes that show a parameter's choice and write a new one from a pop-up menu.
 * Most combo tests use a recording attachment: a pick goes through applyMenuResult to the
 * attachment, which notifies its observers, and the combo takes its text from that notification.
 * Menu ids are the choice's index plus one, because 0 is the result of a dismissed menu. The
 * remaining tests use a real processor, open real menus, and check the scale combo that leads back
 * to the first tab.
 */
#include "ui/controls/PopUpComboBox.h"
#include "sequencer/properties/IAttachment.h"
#include "ui/controls/CurrentScaleCombo.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Components
{
namespace
{
using Core::Parameters::BigValue;
using Core::Parameters::ParamData;
using Plugin::Edition;
using Plugin::PluginAudioProcessor;
using Testing::mouse;

/** A value of any kind, as model properties give them, that records what is written. */
struct FakeAttachment : Core::Parameters::IAttachment
{
    explicit FakeAttachment (ParamData record) : data (std::move (record)) {}

    // Stands in for a model that accepts each write: it records the value and then reports it to
    // the observers at once, on the calling thread.
    void setValue (const Core::Parameters::AttachmentValue& value, bool, bool) override
    {
        writes.push_back (value);
        // Index 1 holds an identifier and has a callback of its own. The other two are numbers and
        // share one callback as a float, so a picked choice 2 is reported as 2.0.
        if (value.index() == 1)
            notify ([this, id = std::get<1> (value)] (Observer* o)
                    { o->onAttachmentParameterBigValueChanged (*this, id); });
        else
        {
            const float number = value.index() == 0 ? std::get<0> (value) : (float) std::get<2> (value);
            notify ([this, number] (Observer* o) { o->onAttachmentParameterChanged (*this, number, true); });
        }
    }
    const ParamData& getParamData() const override { return data; }
    void setValueAsCompleteGesture (float value) override { setValue (value, true, true); }
    // Does nothing, so a combo has to take its first text from the parameter record.
    void sendInitialUpdate() override {}
    void beginGesture() override { ++gestures; }
    void endGesture() override { ++gestures; }

    // A change from outside, which notifies the observers without adding to the recorded writes.
    void changeTo (float value)
    {
        notify ([this, value] (Observer* o) { o->onAttachmentParameterChanged (*this, value, true); });
    }

    void changeTo (const BigValue& id)
    {
        notify ([this, id] (Observer* o) { o->onAttachmentParameterBigValueChanged (*this, id); });
    }

    // Keeps the record it was built with: neither writes nor outside changes update its current
    // value.
    ParamData data;
    std::vector<Core::Parameters::AttachmentValue> writes;
    // Counts begins and ends together, so one complete gesture adds 2.
    int gestures = 0;
};

// The value is the zero-based index of the current choice.
ParamData choiceRecord (juce::StringArray choices, float value)
{
    ParamData record;
    record.type = ParamData::Type::Choice;
    record.choices = std::move (choices);
    record.currentValue = value;
    return record;
}

struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Copies each item out, since the callers pass a temporary menu that is gone when they look at the
// result. The iterator starts before the first item, so next() has to run before getItem().
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked});
    return items;
}

class PopUpComboBoxTest : public ::testing::Test
{
protected:
    PluginAudioProcessor processor {Edition::midi()};
};

TEST_F (PopUpComboBoxTest, ShowsTheLastPartOfTheChoiceAndKeepsItForAnIndexOutsideTheList)
{
    auto attachment = std::make_shared<FakeAttachment> (choiceRecord ({"Pads/Warm/Soft Pad", "Keys/Piano"}, 0.0f));
    PopUpComboBox combo (processor, attachment);
    EXPECT_EQ (combo.getText(), "Soft Pad");

    // The list has two entries, so 2 and -1 lie outside it. They come after a valid step so that
    // keeping the old text can be seen, and the last step shows that the combo still follows.
    const std::pair<float, const char*> steps[] = {{1.0f, "Piano"},
                                                   {2.0f, "Piano"},
                                                   {-1.0f, "Piano"},
                                                   {0.0f, "Soft Pad"}};
    for (const auto& [value, text] : steps)
    {
        attachment->changeTo (value);
        EXPECT_EQ (combo.getText(), text) << value;
    }

    // From another thread the text follows on the message thread.
    std::thread other ([&] { attachment->changeTo (1.0f); });
    other.join();
    // This is the message thread and its loop has not run since the other thread's change, so the
    // old text must still be there.
    EXPECT_EQ (combo.getText(), "Soft Pad");
    Testing::drainMessages();
    EXPECT_EQ (combo.getText(), "Piano");
}

TEST_F (PopUpComboBoxTest, TheMenuListsEveryChoiceInItsOrderWithTheCurrentOneTicked)
{
    auto attachment = std::make_shared<FakeAttachment> (choiceRecord ({"Off", "A/Low", "B/Mid", "C/High"}, 2.0f));
    PopUpComboBox combo (processor, attachment);
    // The filter is given the whole name with its group, not the shortened text of the combo.
    combo.isItemEnabled = [] (const std::string& name) { return name != "A/Low"; };

    auto items = itemsOf (combo.createMenu());
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[1].text, "A/Low") << "the menu shows the whole name";
    EXPECT_FALSE (items[1].enabled);
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[0].ticked);

    combo.setItemOrder ({3, 2, 2, 0}); // repeated: ignored
    combo.setItemOrder ({3, 2, 1});    // too short: ignored
    // Id 1 is choice 0, so both rejected orders have left the original order in place.
    EXPECT_EQ (itemsOf (combo.createMenu())[0].id, 1);

    // Ids belong to the choice and not to the position: this order gives ids 4, 1, 3, 2, and
    // hiding the first leaves 1, 3, 2. A pick therefore writes the right choice whatever the
    // order.
    combo.setItemOrder ({3, 0, 2, 1});
    combo.hideFirstItem = true;
    items = itemsOf (combo.createMenu());
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].id, 1) << "the first listed position, choice 3, is left out";
    EXPECT_EQ (items[1].id, 3);
    EXPECT_EQ (items[2].id, 2);
}

TEST_F (PopUpComboBoxTest, PickingWritesTheChoiceAsOneGestureAndDismissingWritesNothing)
{
    auto attachment = std::make_shared<FakeAttachment> (choiceRecord ({"x0.5", "x1", "x2"}, 0.0f));
    PopUpComboBox combo (processor, attachment);
    std::vector<int> chosen;
    combo.onItemChosen = [&chosen] (int index) { chosen.push_back (index); };

    // 0 is what JUCE returns for a menu closed without a pick; taken as an id it would mean choice
    // -1.
    combo.applyMenuResult (0, attachment->data);
    EXPECT_TRUE (attachment->writes.empty());
    EXPECT_TRUE (chosen.empty());

    combo.applyMenuResult (3, attachment->data);
    ASSERT_EQ (attachment->writes.size(), 1u);
    // Result 3 less one is choice 2, written as the integer kind of the value.
    EXPECT_EQ (std::get<2> (attachment->writes[0]), 2);
    EXPECT_EQ (attachment->gestures, 2);
    EXPECT_EQ (chosen, std::vector<int> {2});
    EXPECT_EQ (combo.getText(), "x2") << "the text follows the attachment";
}

TEST_F (PopUpComboBoxTest, IdentifierChoicesAreListedAndWrittenInInsertionOrder)
{
    ParamData record;
    record.type = ParamData::Type::UuidChoice;
    // The larger identifier goes in first, so a list sorted by identifier would fail the checks
    // below.
    record.uuidChoices.insert ({BigValue {9}, "Ninth"});
    record.uuidChoices.insert ({BigValue {3}, "Third"});
    record.currentBigValue = BigValue {3};
    auto attachment = std::make_shared<FakeAttachment> (record);
    PopUpComboBox combo (processor, attachment);
    EXPECT_EQ (combo.getText(), "Third");

    const auto items = itemsOf (combo.createMenu());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Ninth");
    EXPECT_TRUE (items[1].ticked);

    combo.applyMenuResult (1, attachment->data);
    // Result 1 is the first entry inserted, so identifier 9 is written although 3 is the smaller.
    EXPECT_EQ (std::get<1> (attachment->writes.at (0)), BigValue {9});
    EXPECT_EQ (combo.getText(), "Ninth");

    // An unknown identifier keeps the text.
    attachment->changeTo (BigValue {42});
    EXPECT_EQ (combo.getText(), "Ninth");
}

TEST_F (PopUpComboBoxTest, BindsToAProcessorParameterAndADisabledComboOpensNoMenu)
{
    auto& parameters = processor.getParameterManager();
    const juce::String id ("global_motion_expression_timing");
    Testing::HostParameterView host (processor, id);
    PopUpComboBox combo (processor, parameters, id);
    combo.setBounds (0, 0, 100, 30);
    EXPECT_EQ (combo.getText(), "x1");

    parameters.setValue (id, 4.0f, true);
    EXPECT_EQ (combo.getText(), "x2");

    combo.applyMenuResult (1, parameters.getParamData (id));
    EXPECT_FLOAT_EQ (parameters.getValue (id), 0.0f);
    EXPECT_EQ (combo.getText(), "x0.5");
    // The earlier setValue adds no gesture; the single pair comes from the menu pick.
    EXPECT_EQ (host.gestures, juce::StringArray ({"begin", "end"}));

    combo.setEnabled (false);
    combo.mouseDown (mouse (combo, {10.0f, 10.0f}));
    // Returns true if a menu was open, so it serves both as the check and as the clean-up.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    combo.setEnabled (true);
    combo.mouseDown (mouse (combo, {10.0f, 10.0f}));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the dismissed menu finish and deliver its result while the combo still exists.
    Testing::drainMessages();
}

TEST_F (PopUpComboBoxTest, TheComboMayGoWhileItsMenuIsOpen)
{
    auto& parameters = processor.getParameterManager();
    auto combo = std::make_unique<PopUpComboBox> (processor, parameters, "global_motion_expression_timing");
    combo->setBounds (0, 0, 100, 30);
    combo->mouseDown (mouse (*combo, {10.0f, 10.0f}));
    combo.reset();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The menu's result may arrive only now, after the combo is gone, and must not reach into it.
    Testing::drainMessages();
}

TEST (CurrentScaleComboTest, ShowsTheBrowseScaleAndAClickReturnsToTheFirstTab)
{
    PluginAudioProcessor processor (Edition::midi());
    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    auto& browse = processor.getBrowse();
    // An empty identifier stands for no scale, which the combo shows as "None".
    browse.setSelectedScale ({});

    CurrentScaleCombo combo (processor);
    combo.setBounds (0, 0, 182, 34);
    EXPECT_EQ (combo.getText(), "None");

    browse.setSelectedScale (scales.getScaleByName ("C Major scale")->getScaleId());
    EXPECT_EQ (combo.getText(), "C Major scale");

    auto& parameters = processor.getParameterManager();
    // Moves off the first tab, so that the click has something to change.
    parameters.setValue ("main_tabs", 2.0f, true);
    combo.mouseDown (mouse (combo, {20.0f, 10.0f}));
    EXPECT_FLOAT_EQ (parameters.getValue ("main_tabs"), 0.0f);

    struct Counter : Core::Parameters::ParameterManager::Listener
    {
        void parameterChanged (const juce::String&, float) override { ++calls; }
        int calls = 0;
    } counter;
    // Added after the first click so that its change is not counted; a click on the first tab must
    // write nothing.
    parameters.addListener ("main_tabs", &counter);
    combo.mouseDown (mouse (combo, {20.0f, 10.0f}));
    EXPECT_EQ (counter.calls, 0) << "already on the first tab";
    // The counter is destroyed before the processor, so it must not stay registered.
    parameters.removeListener ("main_tabs", &counter);
}

} // namespace
} // namespace Quorel::UI::Components
