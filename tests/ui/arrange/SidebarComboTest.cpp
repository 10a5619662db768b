/*
 * Drives a SidebarCombo over parameter attachments and checks the text it shows, the menu it
 * builds and what a menu result does to the bound parameter. Menu choices are played without a
 * click on an item: itemsOf() flattens what buildMenu() returns into pairs of id and path, and
 * handleMenuResult() is then called with such an id. Each attachment is built before the combo
 * that shows it, and the processor and undo manager come from the fixture. The last test sends
 * mouse events straight to the combo's handlers to check the hover arrows.
 */
#include "ui/arrange/SidebarCombo.h"

#include "sequencer/properties/DynamicAttachment.h"
#include "sequencer/properties/MultiDynamicAttachment.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Parameters::BigValue;
using Core::Parameters::DynamicAttachment;
using Core::Parameters::ParamData;

// An indexed list of five choices, two of which share the "Arp" group. The range of 0 to 4 in
// steps of 1 matches the five indices, so a choice added here needs the upper end raised with it.
ParamData patternChoices()
{
    ParamData description;
    description.type = ParamData::Type::Choice;
    description.id = "pattern";
    description.name = "Pattern";
    description.choices = {"Off", "/Arp/Up", "/Arp/Down", "Strum", "/Bass/Root"};
    description.range = {0.0f, 4.0f, 1.0f};
    return description;
}

// Sets only the first element and leaves the rest zero, so different bytes give ids that compare
// unequal.
BigValue idOf (unsigned char byte)
{
    BigValue id {};
    id[0] = byte;
    return id;
}

// A list whose entries are held by id and not by index. The default is the id of "Soft", which is
// why a new combo on it shows that text before anything is set.
ParamData keyedChoices()
{
    ParamData description;
    description.type = ParamData::Type::UuidChoice;
    description.id = "expression";
    description.name = "Expression";
    description.uuidChoices.insert ({idOf (1), "Soft"});
    description.uuidChoices.insert ({idOf (2), "Hard"});
    description.defaultBigValue = idOf (1);
    return description;
}

/** The items of a menu, with the items of its sub-menus under "group/". */
std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    std::vector<std::pair<int, juce::String>> items;

    // The iterator does not enter sub-menus by itself; the recursive call below does, which lets
    // the prefix grow with the depth.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // The item that opens a sub-menu is not listed itself, only its contents: "Arp" holding
        // "Up" gives the single entry "Arp/Up".
        if (item.subMenu != nullptr)
            for (const auto& sub : itemsOf (*item.subMenu, prefix + item.text + "/"))
                items.push_back (sub);
        else
            items.push_back ({item.itemID, prefix + item.text});

        // Checked for sub-menu headers and plain items alike, so a ticked item fails whichever
        // test lists the menu.
        EXPECT_FALSE (item.isTicked);
    }

    return items;
}

struct SidebarComboTest : ::testing::Test
{
    Testing::PreviewProcessor preview;
    Core::Sequencer::UndoManager* undo() { return &preview.processor->getUndoManager(); }
};

// "/Group/Item" choices sit in their group's sub-menu with their place in the whole list as the
// result; the combo shows only the item's name, and a result sets the choice.
TEST_F (SidebarComboTest, GroupedChoicesAreListedInSubMenusByTheirPlace)
{
    auto attachment = std::make_shared<DynamicAttachment> (undo(), patternChoices());
    SidebarCombo combo (*preview.processor, attachment);
    EXPECT_EQ (combo.getShownText(), "Off");

    // Ungrouped items come before the groups, but an id is the place in the full list plus one:
    // "Strum" has index 3 and so id 4. Zero stays free, because a popup menu returns it when
    // dismissed.
    EXPECT_EQ (itemsOf (combo.buildMenu()), (std::vector<std::pair<int, juce::String>> {{1, "Off"},
                                                                                        {4, "Strum"},
                                                                                        {2, "Arp/Up"},
                                                                                        {3, "Arp/Down"},
                                                                                        {5, "Bass/Root"}}));

    int gestures = 0;
    // Counts gesture starts, so the test can tell a single user edit from none or several.
    struct Counter : Core::Parameters::IAttachment::Observer
    {
        explicit Counter (int& count) : gestures (count) {}
        void onAttachmentGestureBegin (Core::Parameters::IAttachment&) override { ++gestures; }
        int& gestures;
    } counter (gestures);
    // The counter and the attachment are declared earlier, so both outlive this registration,
    // which is destroyed first.
    Core::Sequencer::ScopedObserver<Core::Parameters::IAttachment::Observer, Core::Parameters::IAttachment>
        registration (&counter, attachment.get());

    // Result 3 stands for index 2, "/Arp/Down"; the shown text drops the group and keeps "Down".
    combo.handleMenuResult (3, attachment->getParamData());
    EXPECT_FLOAT_EQ (attachment->getParamData().currentValue.load(), 2.0f);
    EXPECT_EQ (combo.getShownText(), "Down");
    EXPECT_EQ (gestures, 1);

    // A dismissed menu, or a result past the choices of a keyed list, changes nothing.
    combo.handleMenuResult (0, attachment->getParamData());
    EXPECT_EQ (combo.getShownText(), "Down");
}

TEST_F (SidebarComboTest, KeyedChoicesAreListedInTheirOrder)
{
    auto attachment = std::make_shared<DynamicAttachment> (undo(), keyedChoices());
    SidebarCombo combo (*preview.processor, attachment);
    EXPECT_EQ (combo.getShownText(), "Soft");
    EXPECT_EQ (itemsOf (combo.buildMenu()), (std::vector<std::pair<int, juce::String>> {{1, "Soft"}, {2, "Hard"}}));

    // Result 2 picks the second entry, and the parameter takes that entry's id rather than a
    // number.
    combo.handleMenuResult (2, attachment->getParamData());
    EXPECT_EQ (attachment->getParamData().currentBigValue, idOf (2));
    EXPECT_EQ (combo.getShownText(), "Hard");

    // The valid results are 1 and 2. Zero is a dismissal, 3 is one past the last entry and -1 lies
    // below the first; the id set before has to survive each of them.
    for (const int ignored : {0, 3, -1})
    {
        combo.handleMenuResult (ignored, attachment->getParamData());
        EXPECT_EQ (attachment->getParamData().currentBigValue, idOf (2));
    }

    // An id the list does not hold leaves the text as it was.
    attachment->setValue (idOf (9), true, false);
    EXPECT_EQ (combo.getShownText(), "Hard");
}

// Two clips with different choices show "*"; a global parameter shows its current choice.
TEST_F (SidebarComboTest, ShowsAStarForDifferingTargetsAndFollowsAGlobalParameter)
{
    auto first = std::make_shared<DynamicAttachment> (undo(), patternChoices());
    auto second = std::make_shared<DynamicAttachment> (undo(), patternChoices());
    // The two have to differ before the combo is built: the first stays on index 0, "Off", and
    // this one moves to index 3, "Strum".
    second->setValue (3, false, false);
    auto both = std::make_shared<Core::Parameters::MultiDynamicAttachment> (undo());
    both->addAttachment (first);
    both->addAttachment (second);
    SidebarCombo combo (*preview.processor, both);
    EXPECT_EQ (combo.getShownText(), "*");

    auto& parameters = preview.processor->getParameterManager();
    const juce::String id = "global_motion_expression_timing";
    SidebarCombo global (*preview.processor, parameters, id);
    parameters.setValue (id, Core::Parameters::AttachmentValue (3.0f), true);
    // The message loop gets 20 ms to deliver what the change has queued before the text is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (global.getShownText(), "x1.5");
}

// A pattern selector shows its arrows only under the mouse, and its text then leaves them 48 px;
// a press on an arrow is the arrow's, not the combo's.
TEST_F (SidebarComboTest, PatternSelectorArrowsShowOnHover)
{
    auto attachment = std::make_shared<DynamicAttachment> (undo(), patternChoices());
    SidebarCombo combo (*preview.processor, attachment);
    combo.setBounds (0, 0, 159, 32);
    combo.setIsPatternSelector (true);
    ASSERT_NE (combo.getLeftArrow(), nullptr);
    // The arrows are 24 px wide and stand side by side at the end of the text area, which runs
    // from 15 to 129: the right one covers 105 to 129, the left one 81 to 105. They have these
    // bounds even while hidden.
    EXPECT_EQ (combo.getRightArrow()->getBounds(), juce::Rectangle<int> (105, 3, 24, 24));
    EXPECT_EQ (combo.getLeftArrow()->getBounds(), juce::Rectangle<int> (81, 3, 24, 24));
    EXPECT_FALSE (combo.getLeftArrow()->isVisible());
    EXPECT_EQ (combo.getDrawnTextArea(), juce::Rectangle<float> (15, 0, 114, 32));

    const auto event = Testing::mouseEvent (combo, {50, 10}, 0, {50, 10}, false);
    combo.mouseEnter (event);
    EXPECT_TRUE (combo.getLeftArrow()->isVisible());
    EXPECT_TRUE (combo.getRightArrow()->isVisible());
    // 114 less two arrows of 24 px leaves 66, so the text ends at 81, where the left arrow begins.
    EXPECT_EQ (combo.getDrawnTextArea(), juce::Rectangle<float> (15, 0, 66, 32));

    int clicks = 0;
    combo.onClick = [&] { ++clicks; };
    // The combo's handler receives an event that belongs to the arrow, and onClick must stay
    // silent. The same handler with an event of the combo itself counts as a click.
    combo.mouseDown (
        Testing::mouseEvent (*combo.getLeftArrow(), {5, 5}, juce::ModifierKeys::leftButtonModifier, {5, 5}, false));
    EXPECT_EQ (clicks, 0);
    combo.mouseDown (Testing::mouseEvent (combo, {50, 10}, juce::ModifierKeys::leftButtonModifier, {50, 10}, false));
    EXPECT_EQ (clicks, 1);

    combo.mouseExit (event);
    EXPECT_FALSE (combo.getRightArrow()->isVisible());

    // Off again, the arrows are gone; the text-only form never has them.
    combo.setIsPatternSelector (false);
    EXPECT_EQ (combo.getLeftArrow(), nullptr);
    // Built from a string, the combo has no parameter behind it, so its menu is empty.
    SidebarCombo text (*preview.processor, juce::String ("Arpeggio"));
    text.setIsPatternSelector (true);
    EXPECT_EQ (text.getLeftArrow(), nullptr);
    EXPECT_EQ (text.getShownText(), "Arpeggio");
    EXPECT_EQ (text.buildMenu().getNumItems(), 0);
    // No expectation follows: the press only has to return normally with no parameter to choose
    // for.
    text.mouseDown (Testing::mouseEvent (text, {5, 5}, juce::ModifierKeys::leftButtonModifier, {5, 5}, false));
}

} // namespace
} // namespace Quorel::UI::Components
