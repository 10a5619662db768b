/*
 * Tests the guitar settings pop-up, whose three columns work from left to right: the first picks
 * the kind of setting, the second a tuning category, the third the value. A pick in the third
 * column goes straight to the processor's fretboard model. With the fretboard view chosen, the
 * category column is hidden and the third column lists label modes instead. One test reads the
 * tuning table directly, without the pop-up.
 */
#include "ui/popups/guitar/GuitarSettingsPopUpComponent.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

class GuitarSettingsPopUpComponentTest : public ::testing::Test
{
protected:
    GuitarSettingsPopUpComponentTest() { popUp.setBounds (0, 0, 1290, 543); }

    /** Picks a row of a column by its text, as a click does. */
    void pick (int column, const juce::String& row)
    {
        // The row's position in the provider's list is used as its position among the item bounds,
        // so both must have the same order. A text that is not found clicks nothing, and the
        // mistake shows only in the checks that follow.
        auto& list = popUp.getColumn (column);
        for (int i = 0; i < list.getNumItems(); ++i)
            if (itemsOf (column)[i] == row)
                list.mouseDown (UI::Testing::mouse (list, list.getItemBounds()[(size_t) i].getCentre()));
    }

    juce::StringArray itemsOf (int column) { return popUp.getColumn (column).itemsProvider(); }

    int width (int column) { return popUp.getViewport (column).getWidth(); }

    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    GuitarSettingsPopUpComponent popUp {processor};
};

TEST_F (GuitarSettingsPopUpComponentTest, TheTableHoldsItsThirtyFourTuningsByCategoryInTableOrder)
{
    const auto tunings = GuitarSettingsPopUpComponent::readTunings();
    struct Case
    {
        const char* category;
        size_t count;
        const char* first;
    };
    const Case cases[] = {{"Standard", 1, "Standard"},       {"Custom", 10, "Open C"}, {"Regular", 7, "Minor Third"},
                          {"Bass", 5, "Standard 4 strings"}, {"Baritone", 9, "Eb"},    {"Other", 2, "Banjo"}};

    size_t total = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        // This must be an ASSERT, since at() throws for a category that is missing.
        ASSERT_EQ (tunings.count (c.category), 1u);
        EXPECT_EQ (tunings.at (c.category).size(), c.count);
        EXPECT_EQ (tunings.at (c.category).front().name, c.first);
        total += tunings.at (c.category).size();
    }

    EXPECT_EQ (total, 34u);
    // Pitches run from the lowest string to the highest. A tuning with fewer than six strings
    // keeps six places and fills the first ones with -1, as the next check shows.
    EXPECT_EQ (tunings.at ("Standard").front().openStringMIDIPitchs, (std::vector<int> {40, 45, 50, 55, 59, 64}));
    EXPECT_EQ (tunings.at ("Other").back().openStringMIDIPitchs, (std::vector<int> {-1, -1, 67, 60, 64, 69}));
}

TEST_F (GuitarSettingsPopUpComponentTest, BeforeAnyPickTheStandardTuningIsListedInThreeEqualColumns)
{
    EXPECT_EQ (popUp.getTitleLabel().getText(), "Guitar Settings");
    EXPECT_EQ (itemsOf (2), juce::StringArray ("Standard"));
    EXPECT_TRUE (popUp.getViewport (1).isVisible());
    EXPECT_EQ (popUp.getColumn (0).getSelectedIndex(), 0);
    // The width of 768 is shared by three columns, 768 / 3 = 256.
    EXPECT_EQ (width (0), 256);
    EXPECT_EQ (width (1), 256);
    EXPECT_EQ (width (2), 256);
}

TEST_F (GuitarSettingsPopUpComponentTest, PickingATuningSetsTheFretboardModelsTuning)
{
    pick (0, "Tuning");
    // The category has to be picked before the tuning, because it decides what the third column
    // lists.
    pick (1, "Bass");
    EXPECT_EQ (itemsOf (2)[1], "Tenor 4 strings");
    pick (2, "Tenor 4 strings");

    const auto tunings = GuitarSettingsPopUpComponent::readTunings();
    const auto& tenor = tunings.at ("Bass")[1];
    EXPECT_EQ (tenor.openStringMIDIPitchs, (std::vector<int> {-1, -1, 33, 38, 43, 48}));
    EXPECT_EQ (processor.getFretboardModel().getFretboardTuningUuid(), tenor.uuid);
    // Two null ids would also compare equal, so this makes the check above meaningful.
    EXPECT_FALSE (tenor.uuid.isNull());
}

TEST_F (GuitarSettingsPopUpComponentTest, FretboardViewHidesTheCategoriesAndSetsTheLabelModeAlsoAfterReopening)
{
    pick (0, "Fretboard View");
    EXPECT_FALSE (popUp.getViewport (1).isVisible());
    EXPECT_EQ (itemsOf (2), juce::StringArray ("Notes", "Degrees", "Intervals"));
    // The value column takes over the width of the hidden one: 256 + 256 = 512.
    EXPECT_EQ (width (2), 512);

    pick (2, "Degrees");
    EXPECT_EQ (processor.getFretboardModel().getFretboardViewId(), State::FretboardModel::degrees);

    // The pop-up is shown, hidden and shown again; the first column's choice, and the layout that
    // depends on it, must survive.
    popUp.setVisible (true);
    popUp.setVisible (false);
    popUp.setVisible (true);
    EXPECT_FALSE (popUp.getViewport (1).isVisible());
    EXPECT_EQ (itemsOf (2).size(), 3);
}

} // namespace
} // namespace Quorel::UI::Layout
