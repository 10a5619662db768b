/*
 * Follows a destination key from ProgressionComponent into the Create state, the pathway and
 * destination rows, the page stepper and the destination menu. Choosing a key selects a scale,
 * which sets the number of pathways and fills row 1 with one of them and row 2 with the main
 * track's chords carried over. The stepper then pages through the pathways, and the menu swaps the
 * scale for another on the same root. Tests compare what the component shows with what the state
 * and the arrangements hold, so the two cannot drift apart unnoticed.
 */
#include "ui/create/modulation/ProgressionComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;

struct ProgressionComponentTest : ::testing::Test
{
    // Declared first so that it outlives the tool, which is built on its processor and selection.
    ModulationFixture fixture;
    std::unique_ptr<ProgressionComponent> tool;

    void SetUp() override
    {
        fixture.setBrowseScale ("C Major scale");
        tool = std::make_unique<ProgressionComponent> (fixture.processor(), fixture.selection());
        tool->setBounds (0, 0, 1292, 456);
        tool->setVisible (true);
    }

    Components::ModPathwaySlider& stepper() { return tool->getPageStepper(); }
    // Counts from 0, while the stepper's text counts from 1: "24 / 24" is state page 23.
    int statePage() { return fixture.create().getSelectedModPathwayPage(); }
};

// One call has to reach the state, the chooser's text, the stepper, the circle callback and both
// rows. The starting text "0 / 0" shows that none of it comes from an earlier destination.
TEST_F (ProgressionComponentTest, ADestinationKeyFillsThePathwayAndDestinationRowsAndCountsThePages)
{
    EXPECT_EQ (stepper().getText(), "0 / 0") << "no destination, no pathway";
    int refreshes = 0;
    tool->onCircleRefresh = [&] { ++refreshes; };

    ASSERT_TRUE (tool->setDestinationKey (ModulationFixture::note (7), false, false));

    EXPECT_EQ (fixture.create().getSelectedDestinationScale()->getName(), "G Major scale");
    EXPECT_EQ (tool->getDestinationChooser().getText(), "G Major scale");
    EXPECT_EQ (stepper().getText(), "1 / 24");
    EXPECT_EQ (refreshes, 1);
    // The count shown is checked against the arrangement, and the next line rules out that both
    // are zero.
    EXPECT_EQ (tool->getRow (1).getTrackComponent()->getNumClips(),
               (int) ModulationFixture::clipsOf (fixture.sections().getProgressionArrangement (1)).size());
    EXPECT_GT (tool->getRow (1).getTrackComponent()->getNumClips(), 0);
    EXPECT_EQ (tool->getRow (2).getTrackComponent()->getNumClips(), 1) << "the main track's one chord, carried";

    // These keys pass true as the last argument and are checked by their flat names. The minor
    // flag is read from the expected name, so the two cannot disagree.
    const std::pair<int, const char*> flatKeys[] = {{10, "Bb Minor scale"}, {3, "Eb Major scale"}};
    for (const auto& [pitchClass, name] : flatKeys)
    {
        tool->setDestinationKey (ModulationFixture::note (pitchClass), juce::String (name).contains ("Minor"), true);
        EXPECT_EQ (fixture.create().getSelectedDestinationScale()->getNameWithFlats(), name);
    }
}

TEST_F (ProgressionComponentTest, TheStepperCountsThePathwaysToADestinationFromTheCircleOrTheMenu)
{
    // From C major: D harmonic minor shares one triad (D minor), which makes no pathway; D-flat major
    // shares none and has one; the relative minor has six; G major shares four, ordered 24 ways.
    struct Row
    {
        int key;
        bool minor;
        // Null when the key from the circle is the destination itself; otherwise the scale then
        // picked from the menu on that key's root.
        const char* menuChoice;
        const char* pages;
    };
    const Row rows[] = {{2, true, "D Harmonic Minor scale", "0 / 0"},
                        {1, false, nullptr, "1 / 1"},
                        {9, true, nullptr, "1 / 6"},
                        {7, false, nullptr, "1 / 24"}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.pages);
        ASSERT_TRUE (tool->setDestinationKey (ModulationFixture::note (row.key), row.minor, false));

        if (row.menuChoice != nullptr)
        {
            auto& chooser = tool->getDestinationChooser();
            // Stays 0 unless the entry is found; a popup menu reports 0 when nothing was chosen,
            // so it cannot be mistaken for an entry.
            int chosen = 0;
            const auto menu = chooser.buildMenu();
            // The entries sit in submenus by family, so the iterator is told to search
            // recursively.
            for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
                if (item.getItem().text == row.menuChoice)
                    chosen = item.getItem().itemID;
            ASSERT_NE (chosen, 0);
            // Hands over the result as a closed popup would, with no menu on the screen.
            chooser.handleMenuResult (chosen);
            EXPECT_EQ (chooser.getText(), row.menuChoice);
        }

        EXPECT_EQ (stepper().getText(), row.pages);
        const auto shown = tool->getRow (1).getTrackComponent()->getNumClips();
        EXPECT_EQ (shown, (int) ModulationFixture::clipsOf (fixture.sections().getProgressionArrangement (1)).size());
        // An empty row and a count of zero must go together, in both directions.
        EXPECT_EQ (shown == 0, juce::String (row.pages) == "0 / 0");
    }
}

TEST_F (ProgressionComponentTest, TheStepperReadsNoPageOnePageOrTheCountAndStaysWithinThem)
{
    auto& slider = stepper();
    // The order matters: the negative count comes after 5 and must leave "1 / 5" as it was.
    const std::pair<int, const char*> counts[] = {{0, "0 / 0"}, {1, "1 / 1"}, {5, "1 / 5"}, {-2, "1 / 5"}};
    for (const auto& [count, text] : counts)
    {
        SCOPED_TRACE (count);
        fixture.create().setNumModPathwayPages (count);
        EXPECT_EQ (slider.getText(), text);
    }

    // On the only page, and with none, the buttons and the double-click do nothing.
    for (const auto& [count, text] : {std::pair (1, "1 / 1"), std::pair (0, "0 / 0")})
    {
        fixture.create().setNumModPathwayPages (count);
        for (auto* button : {&slider.getPreviousButton(), &slider.getNextButton()})
            Testing::click (*button);
        // A double-click on the stepper returns to the first page, as the end of this test shows,
        // so here it has nowhere to go.
        Testing::clickAt (slider, {43, 14}, 2);
        EXPECT_EQ (slider.getText(), text);
    }
    EXPECT_EQ (statePage(), 0);

    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    ASSERT_EQ (slider.getPageCount(), 24);

    Testing::click (slider.getPreviousButton());
    EXPECT_EQ (statePage(), 0) << "previous on the first page";
    // From page 1 it takes 23 clicks to reach the end, so the last seven press against the limit
    // and must not move or wrap the page.
    for (int i = 0; i < 30; ++i)
        Testing::click (slider.getNextButton());
    EXPECT_EQ (slider.getText(), "24 / 24");
    EXPECT_EQ (statePage(), 23);

    Testing::click (slider.getPreviousButton());
    EXPECT_EQ (slider.getText(), "23 / 24");
    Testing::clickAt (slider, {43, 14}, 2);
    EXPECT_EQ (slider.getText(), "1 / 24");
    EXPECT_EQ (statePage(), 0);
}

TEST_F (ProgressionComponentTest, AnotherPageShowsThatPathway)
{
    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    const auto firstPathway = ModulationFixture::clipsOf (fixture.sections().getProgressionArrangement (1));
    // The keys are copied out before the page turns. Comparing clip pointers would prove nothing,
    // since new clips with the same chords would differ as well.
    std::vector<std::vector<int>> first;
    for (const auto& clip : firstPathway)
        first.push_back (ModulationFixture::notesOf (*clip));

    Testing::click (stepper().getNextButton());

    std::vector<std::vector<int>> second;
    for (const auto& clip : ModulationFixture::clipsOf (fixture.sections().getProgressionArrangement (1)))
        second.push_back (ModulationFixture::notesOf (*clip));
    EXPECT_NE (first, second);
    EXPECT_EQ (tool->getRow (1).getTrackComponent()->getNumClips(), (int) second.size());
}

// Checks the menu's two levels, families outside and scales inside, then picks an entry and sends
// results that match none.
TEST_F (ProgressionComponentTest, TheDestinationMenuListsTheSevenNoteScalesOnTheRootByFamily)
{
    auto& chooser = tool->getDestinationChooser();
    EXPECT_EQ (chooser.getText(), "None");
    EXPECT_EQ (chooser.buildMenu().getNumItems(), 0) << "no destination, no menu";

    tool->setDestinationKey (ModulationFixture::note (7), false, false);
    const auto menu = chooser.buildMenu();

    // Ordered by id, so rbegin gives the largest one, used below to make an id beyond the menu.
    std::map<int, juce::String> items;
    juce::StringArray families;
    int ticked = 0;
    // Not recursive here, so this loop meets the families and the inner one their scales.
    for (juce::PopupMenu::MenuItemIterator family (menu); family.next();)
    {
        const auto& submenu = family.getItem();
        families.add (submenu.text);
        // Asserted because the inner loop dereferences it.
        ASSERT_NE (submenu.subMenu, nullptr);
        EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (submenu.text[0])) << submenu.text;
        for (juce::PopupMenu::MenuItemIterator item (*submenu.subMenu); item.next();)
        {
            const auto& entry = item.getItem();
            items[entry.itemID] = entry.text;
            ticked += entry.isTicked ? 1 : 0;
            // Looks up the entry's text in the library, so the root, note count and family are
            // checked on the scale itself and not on its label.
            const auto scale = ModulationFixture::scale (entry.text);
            ASSERT_NE (scale, nullptr) << entry.text;
            EXPECT_TRUE (scale->hasSevenNotes()) << entry.text;
            EXPECT_EQ (scale->getRootNote()->pitchClass, 7) << entry.text;
            EXPECT_TRUE (scale->getScaleType()->getParentScaleName().equalsIgnoreCase (submenu.text)) << entry.text;
        }
    }
    // One tick over all families: the current destination and nothing else.
    EXPECT_EQ (ticked, 1);
    EXPECT_TRUE (families.contains ("Major"));
    ASSERT_GE (items.size(), 7u);

    // Found by its text, so the test does not depend on how the chooser numbers its entries.
    const auto dorian = std::find_if (items.begin(), items.end(), [] (auto& e) { return e.second == "G Dorian mode"; });
    ASSERT_NE (dorian, items.end());
    chooser.handleMenuResult (dorian->first);
    EXPECT_EQ (chooser.getText(), "G Dorian mode");
    EXPECT_EQ (fixture.create().getSelectedDestinationScale()->getName(), "G Dorian mode");

    // A dismissed popup gives 0; a negative id and one past the largest match no entry either.
    // Each must leave the earlier choice in place.
    for (const int dismissed : {0, -1, (int) items.rbegin()->first + 1000})
    {
        chooser.handleMenuResult (dismissed);
        EXPECT_EQ (chooser.getText(), "G Dorian mode") << dismissed;
    }
}

TEST_F (ProgressionComponentTest, AKeyWhoseScaleTheLibraryLacksChangesNothing)
{
    // A real destination comes first, so there is something for the refused calls to leave
    // unchanged.
    tool->setDestinationKey (ModulationFixture::note (2), false, false);
    // The pitch class is an ordinary one, which the flat-key test above uses for Eb major, so the
    // refusal has to come from the new id and the names that no scale has.
    const auto unknown = std::make_shared<Core::MusicTheory::Note> (juce::Uuid(), 3, false, "H", "H", "H");
    bool previewed = false;
    tool->onDestinationKeyChosen = [&] (const auto&, bool) { previewed = true; };

    EXPECT_FALSE (tool->setDestinationKey (unknown, false, false));
    EXPECT_FALSE (tool->setDestinationKey (nullptr, true, false));

    // The callback was set after the first key, so it would record a refused key that still got as
    // far as the preview.
    EXPECT_FALSE (previewed);
    EXPECT_EQ (fixture.create().getSelectedDestinationScale()->getName(), "D Major scale");
}

} // namespace
} // namespace Quorel::UI::Layout
