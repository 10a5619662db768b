/*
 * Exercises a list of text rows and its variant with favourite hearts, both sized so that only a
 * few 44-pixel rows fit. The tests fill a list with entries, act on it through simulated mouse
 * events, selectRow, search text or scrolling, and read back the shown entries, the row components
 * or the callbacks made. A new search text reaches the shown entries through a timer, so a test
 * calls refresh() or runs the message loop before it expects a result.
 */
#include "ui/lists/TextList.h"
#include "ui/lists/TextFavoriteList.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Plugin::Edition;
using Plugin::PluginAudioProcessor;

std::vector<TextListEntry> entries (std::initializer_list<const char*> labels, bool leaf = true)
{
    std::vector<TextListEntry> result;
    for (const auto* label : labels)
        result.push_back ({label, juce::String (label) + " 2", {}, leaf});
    return result;
}

juce::StringArray labelsOf (const std::vector<TextListEntry>& shown)
{
    juce::StringArray labels;
    for (const auto& entry : shown)
        labels.add (entry.label);
    return labels;
}

class TextListTest : public ::testing::Test
{
protected:
    // 132 pixels hold exactly three rows of 44, which the scroll expectations build on.
    TextListTest() { list.setBounds (0, 0, 200, 132); }

    /** Clicks a row as the list box does: press selects a new row, release counts a selected one. */
    void click (int row)
    {
        // The list box has no component for a row that is off screen. ASSERT_NE then leaves only
        // this helper, and the calling test runs on.
        auto* component = list.getListBox().getComponentForRowNumber (row);
        ASSERT_NE (component, nullptr);
        // The list box returns the custom content of the row; its parent is the list box's own row
        // component, whose handlers do the selecting and clicking.
        auto* rowComponent = component->getParentComponent();
        const auto e = UI::Testing::mouse (*rowComponent, {10.0f, 10.0f}, {}, {10.0f, 10.0f});
        rowComponent->mouseDown (e);
        rowComponent->mouseUp (e);
    }

    // Declared before the list, which is built from it and therefore has to be destroyed first.
    PluginAudioProcessor processor {Edition::midi()};
    TextList list {processor};
};

TEST_F (TextListTest, TheSearchTextAndTheFilterBothDecide)
{
    list.setEntries (entries ({"Warm Pad", "Piano", "PADS", "Strings"}));

    struct Case
    {
        const char* search;
        bool onlyShortLabels;
        juce::StringArray shown;
    };
    const Case cases[] = {
        {"", false, {"Warm Pad", "Piano", "PADS", "Strings"}},
        {"pad", false, {"Warm Pad", "PADS"}},
        {"PAD", true, {"PADS"}},
        {"", true, {"Piano", "PADS"}},
        {"xyz", false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        // At most five characters pass: Piano (5) and PADS (4) do, Warm Pad (8) and Strings (7) do
        // not. The lambda is wrapped in std::function because it shares no common type with
        // nullptr.
        list.setFilter (c.onlyShortLabels ? std::function<bool (const TextListEntry&)> (
                            [] (const TextListEntry& e) { return e.label.length() <= 5; })
                                          : nullptr);
        list.setSearchText (c.search);
        // Applies the text at once instead of waiting for the search timer.
        list.refresh();
        EXPECT_EQ (labelsOf (list.getShownEntries()), c.shown);
        // The list box is as high as its shown rows: 88 pixels for two matches, 0 for none.
        EXPECT_EQ (list.getListBox().getHeight(), 44 * c.shown.size());
    }
}

TEST_F (TextListTest, TheSearchWaitsForAPauseInTyping)
{
    list.setEntries (entries ({"Warm Pad", "Piano"}));
    list.setSearchText ("pia");
    EXPECT_EQ (list.getShownEntries().size(), 2u) << "nothing yet";
    EXPECT_TRUE (list.isTimerRunning());
    EXPECT_EQ (list.getTimerInterval(), 100);

    list.setSearchText ("pad");
    // 300 ms leaves ample time for the 100 ms timer. Only the later text counts: "pia" would have
    // left Piano, "pad" leaves Warm Pad.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (labelsOf (list.getShownEntries()), juce::StringArray ("Warm Pad"));
    EXPECT_FALSE (list.isTimerRunning());
}

TEST_F (TextListTest, ClicksAndSelectionCallTheirCallbacks)
{
    list.setEntries (entries ({"One", "Two", "Three"}));
    juce::StringArray calls;
    auto recorder = [&calls] (const char* name)
    {
        // Prefixes the label with the callback's name, so that one array records both which
        // callbacks ran and in what order.
        return [&calls, name] (std::optional<TextListEntry> entry)
        { calls.add (juce::String (name) + " " + (entry ? entry->label : juce::String ("none"))); };
    };
    list.onSelectionChanged = recorder ("selection");
    list.onRowClicked = recorder ("click");
    list.onSelectedRowClicked = recorder ("again");

    click (1);
    EXPECT_EQ (calls, juce::StringArray ({"selection Two", "click Two"}));
    calls.clear();
    // The row is selected by now, so the same click reports "again" in place of "selection", still
    // ahead of the plain click.
    click (1);
    EXPECT_EQ (calls, juce::StringArray ({"again Two", "click Two"}));
    calls.clear();

    list.selectRow (2, false);
    EXPECT_TRUE (calls.isEmpty()) << "selected without notification";
    list.selectRow (0, true);
    EXPECT_EQ (calls, juce::StringArray ("selection One"));
    calls.clear();

    // New entries clear the selection: the next click counts as one on a new row.
    list.setEntries (entries ({"One", "Two", "Three"}));
    // Drops whatever setEntries itself reported, so that only the click is compared.
    calls.clear();
    click (0);
    EXPECT_EQ (calls, juce::StringArray ({"selection One", "click One"}));
}

TEST_F (TextListTest, SelectingARowScrollsItIntoView)
{
    std::vector<TextListEntry> many;
    for (int i = 0; i < 20; ++i)
        many.push_back ({juce::String (i), {}, {}, true});
    list.setEntries (many);

    // Pairs of row and expected top. Row 10 ends at 44 * 11 = 484, so the view scrolls just far
    // enough to 484 - 132 = 352. That is also 44 * 8, so rows 8 and 9 are already in view and move
    // nothing; -1 returns to the top.
    const std::pair<int, int> steps[] = {{1, 0}, {10, 44 * 11 - 132}, {8, 44 * 8}, {9, 44 * 8}, {-1, 0}};
    for (const auto& [row, top] : steps)
    {
        list.selectRow (row, false);
        EXPECT_EQ (list.getViewPositionY(), top) << row;
    }

    list.selectRow (15, false);
    const int before = list.getViewPositionY();
    list.refresh();
    EXPECT_EQ (list.getViewPositionY(), before) << "a refresh keeps the scroll position";
}

TEST_F (TextListTest, RowsShowTheChevronOfABranchWhileHoveredOrSelected)
{
    list.setEntries (entries ({"Genres", "Moods"}, false));
    auto* first = list.getRowComponent (0);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->isChevronShown());

    // The event goes to the list, not to the row, because the list works out which row is hovered.
    list.mouseMove (UI::Testing::mouse (*first, {20.0f, 20.0f}));
    EXPECT_TRUE (first->isMouseOverRow());
    EXPECT_TRUE (first->isChevronShown());
    EXPECT_FALSE (list.getRowComponent (1)->isMouseOverRow());

    // x 300 lies outside the 200-pixel list. With the hover gone and nothing selected, the chevron
    // has no reason to show.
    list.mouseExit (UI::Testing::mouse (list, {300.0f, 20.0f}));
    EXPECT_FALSE (first->isChevronShown());

    list.selectRow (0, false);
    EXPECT_TRUE (first->isChevronShown());
    first->setEnabled (false);
    EXPECT_FALSE (first->isChevronShown()) << "never on a disabled row";

    list.setEntries (entries ({"Pad"}, true));
    list.selectRow (0, false);
    EXPECT_FALSE (list.getRowComponent (0)->isChevronShown()) << "leaves have none";
}

TEST_F (TextListTest, RowsTakeTheListsColoursAndLabelChoice)
{
    // Only the text colour is set on the list; selectedBackground is not, so the row must report
    // its default for that one.
    list.setColour (ListColourIds::text, juce::Colours::red);
    list.showLabel = false;
    list.setEntries (entries ({"Alpha"}));
    auto* row = list.getRowComponent (0);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->findColour (ListColourIds::text), juce::Colours::red);
    EXPECT_EQ (row->findColour (ListColourIds::selectedBackground), juce::Colour (0xff5eadb2));
}

TEST (TextFavoriteListTest, HeartsExistOnlyForLeafRowsOnScreen)
{
    PluginAudioProcessor processor (Edition::midi());
    TextFavoriteList list (processor, *processor.getFavoritesPresets());
    // 88 pixels hold two rows, so rows 0 and 1 are on screen at first and rows 5 and 6 after the
    // scroll to 220.
    list.setBounds (0, 0, 200, 88);
    list.setVisible (true);

    std::vector<TextFavoriteListEntry> many;
    for (int i = 0; i < 10; ++i)
        many.push_back ({"Preset " + juce::String (i), {}, {}, i != 1});
    list.setEntries (many);

    auto hearts = [&list]
    {
        juce::StringArray labels;
        // Asks for all ten rows, since rows out of view may have no component and branch rows have
        // no heart.
        for (int row = 0; row < 10; ++row)
            if (auto* component = list.getRowComponent (row); component != nullptr && component->getHeart() != nullptr)
                labels.add (component->getHeart()->getFavouriteId());
        return labels;
    };
    EXPECT_EQ (hearts(), juce::StringArray ("Preset 0")) << "row 1 is not a leaf";

    list.setViewPosition (0, 44 * 5);
    EXPECT_EQ (hearts(), juce::StringArray ({"Preset 5", "Preset 6"}));

    auto* row = list.getRowComponent (5);
    // The heart is a 44-pixel square from x 152 to 196, which leaves 4 pixels to the right edge of
    // the row.
    EXPECT_EQ (row->getHeart()->getBounds(), juce::Rectangle<int> (200 - 48, 0, 44, 44));

    list.setVisible (false);
    EXPECT_TRUE (hearts().isEmpty());
}

} // namespace
} // namespace Quorel::UI::Components
