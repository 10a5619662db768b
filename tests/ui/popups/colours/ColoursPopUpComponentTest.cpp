/*
 * Drives the colours pop-up with simulated mouse clicks and checks what reaches the processor's
 * browse and create state. A test opens the pop-up for an arrangement uid: the scale chord set
 * arrangement makes it edit the browse colour, a colour row's arrangement makes it edit that row,
 * and 0 leaves it without a target. Choosing a category refills the entry menu; choosing an entry
 * then applies the category and entry together and hides the pop-up. Clicks go to item bounds, so
 * the pop-up must have a size first.
 */
#include "ui/popups/colours/ColoursPopUpComponent.h"

#include "sequencer/model/Arrangement.h"
#include "state/Create.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/scales/ScalesData.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using State::ColourSettings;

class ColoursPopUpComponentTest : public ::testing::Test
{
protected:
    ColoursPopUpComponentTest()
    {
        popUp.setBounds (0, 0, 1290, 543);
        // A fixed scale makes the note names in the variation entries predictable: with C major
        // the first two are C and D.
        processor.getBrowse().setSelectedScale (
            Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    }

    unsigned int browseTarget() { return processor.getScaleChordSetArrangement()->getUid(); }

    unsigned int colourRowTarget (int row)
    {
        // The row's arrangement comes as a weak reference that is locked and used at once, so the
        // row must exist. The first test asserts this for row 2 before using it.
        return processor.getCreateArrangementManager()->getColorsArrangement (row).lock()->getUid();
    }

    /** Shows the pop-up for the arrangement as the pop-up manager does. */
    void openFor (unsigned int arrangementUid)
    {
        // JUCE ignores a setVisible that repeats the current state, so hiding first makes the
        // later show a real change even when the pop-up is still open for another target.
        popUp.setVisible (false);
        Components::PopUpComponent::Request request;
        request.arrangementUid = (int) arrangementUid;
        popUp.setRequest (request);
        popUp.setVisible (true);
    }

    void click (Components::PopUpMenuComponent& menu, int index)
    {
        // The index is not checked: it must lie below the number of items the menu shows at that
        // moment, which for the entry menu depends on the chosen category.
        menu.mouseDown (UI::Testing::mouse (menu, menu.getItemBounds()[(size_t) index].getCentre()));
    }

    // Asks the provider for the texts, so they carry the leading space that the expected strings
    // also have.
    juce::StringArray entries() { return popUp.getEntryMenu().itemsProvider(); }

    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    ColoursPopUpComponent popUp {processor};
};

TEST_F (ColoursPopUpComponentTest, SubstitutionsAreOfferedForColourRowsOnlyAlsoRightAfterASwitchOfTarget)
{
    ASSERT_NE (processor.getScaleChordSetArrangement(), nullptr);
    ASSERT_NE (processor.getCreateArrangementManager()->getColorsArrangement (2).lock(), nullptr);
    // Both targets get category 3 but different entries, 1 for browse and 4 for row 2. The target
    // alone decides whether substitutions are listed, and the selected index shows whose settings
    // were read.
    processor.getBrowse().setColourSettings ({3, ColourSettings::Substitution {1}});
    processor.getCreate().setColourSettings (2, {3, ColourSettings::Substitution {4}});

    openFor (browseTarget());
    EXPECT_TRUE (popUp.isEditingBrowseScale());
    EXPECT_EQ (popUp.getCategoryMenu().getSelectedIndex(), 3);
    EXPECT_EQ (popUp.getEntryMenu().getNumItems(), 0);

    openFor (colourRowTarget (2));
    EXPECT_FALSE (popUp.isEditingBrowseScale());
    EXPECT_EQ (popUp.getEntryMenu().getNumItems(), 9);
    EXPECT_EQ (entries()[0], " Parallel");
    EXPECT_EQ (popUp.getEntryMenu().getSelectedIndex(), 4);
    EXPECT_EQ (popUp.getEntryIndex(), 4);

    // Going back must empty the list again; entries left over from the colour row would show up
    // here.
    openFor (browseTarget());
    EXPECT_EQ (popUp.getEntryMenu().getNumItems(), 0);
}

TEST_F (ColoursPopUpComponentTest, ChoosingAnEntryAppliesItToTheTargetAndHides)
{
    openFor (colourRowTarget (0));
    const auto before = processor.getCreate().getColourSettings (0);
    click (popUp.getCategoryMenu(), 4);
    ASSERT_EQ (entries()[0], " 1st Inversion");
    EXPECT_TRUE (popUp.isVisible()) << "a category alone changes nothing";
    // The row keeps its old settings until an entry is picked, because an entry index has a
    // meaning only together with its category.
    EXPECT_EQ (processor.getCreate().getColourSettings (0), before);

    click (popUp.getEntryMenu(), 0);
    // Category 4 and entry 0 combine to {4, Inversion {0}}: the clicked positions are stored as
    // they are.
    EXPECT_EQ (processor.getCreate().getColourSettings (0), (ColourSettings {4, ColourSettings::Inversion {0}}));
    EXPECT_FALSE (popUp.isVisible());

    // The entry click above hid the pop-up, so it has to be opened again for the next target.
    openFor (browseTarget());
    click (popUp.getCategoryMenu(), 0);
    click (popUp.getEntryMenu(), 2);
    EXPECT_EQ (processor.getBrowse().getColourSettings(), (ColourSettings {0, ColourSettings::Extension {2}}));
}

TEST_F (ColoursPopUpComponentTest, VariationsNameTheNotesOfTheBrowseScaleAndFollowIt)
{
    openFor (browseTarget());
    click (popUp.getCategoryMenu(), 2);
    ASSERT_GE (entries().size(), 2);
    EXPECT_EQ (entries()[0], " Tonic: C");
    EXPECT_EQ (entries()[1], " Supertonic: D");

    // The scale changes while the pop-up stays open, without a new request. The entries must
    // follow: the third note of D major is F#, so entry 2 becomes "Mediant: F#".
    processor.getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("D Major scale")->getScaleId());
    EXPECT_EQ (popUp.getEntryMenu().getNumItems(), 7);
    EXPECT_EQ (entries()[0], " Tonic: D");
    EXPECT_EQ (entries()[2], " Mediant: F#");
}

TEST_F (ColoursPopUpComponentTest, NoSettingOrNoTargetSelectsAndAppliesNothing)
{
    // A colour without a category: nothing selected, no entries.
    processor.getCreate().setColourSettings (1, {});
    openFor (colourRowTarget (1));
    EXPECT_EQ (popUp.getEntryMenu().getNumItems(), 0);
    EXPECT_EQ (popUp.getEntryMenu().getSelectedIndex(), -1);
    EXPECT_EQ (popUp.getCategory(), ColourSettings::noCategory);

    // Without a target the menus work, but an entry changes nothing and still hides the pop-up.
    const auto before = processor.getBrowse().getColourSettings();
    // Each row is recorded, since an entry applied without a target could land in a row other than
    // the one last opened.
    std::vector<ColourSettings> rowsBefore;
    for (int row = 0; row < ColoursPopUpComponent::numColourRows; ++row)
        rowsBefore.push_back (processor.getCreate().getColourSettings (row));
    // The uid 0 belongs to no arrangement here, which gives the pop-up a request without a target.
    openFor (0);
    click (popUp.getCategoryMenu(), 0);
    EXPECT_EQ (popUp.getEntryMenu().getNumItems(), 9);
    click (popUp.getEntryMenu(), 1);
    EXPECT_FALSE (popUp.isVisible());
    EXPECT_EQ (processor.getBrowse().getColourSettings(), before);
    for (int row = 0; row < ColoursPopUpComponent::numColourRows; ++row)
        EXPECT_EQ (processor.getCreate().getColourSettings (row), rowsBefore[(size_t) row]);
}

} // namespace
} // namespace Quorel::UI::Layout
