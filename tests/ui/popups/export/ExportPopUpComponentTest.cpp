/*
 * Tests the export pop-up as a whole: the menu that shows one page at a time, the pixel layout,
 * and a save through the real file dialog. The pages keep their state while hidden, which the test
 * shows by changing a combo on the audio page and coming back to it. The dialog test runs the
 * message loop by hand, because opening and closing the dialog both take effect through messages.
 */
#include "ui/popups/export/ExportPopUpComponent.h"

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/popups/PopUpTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

class ExportPopUpComponentTest : public ::testing::Test
{
protected:
    // The layout test's numbers all follow from this size, and the simulated click needs item
    // bounds.
    ExportPopUpComponentTest() { popUp.setBounds (0, 0, 1290, 543); }

    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    ExportPopUpComponent popUp {processor};
};

TEST_F (ExportPopUpComponentTest, TheMenuSwitchesPagesAndTheAudioPageKeepsItsChoices)
{
    EXPECT_EQ (popUp.getTitleLabel().getText(), "Export");
    EXPECT_EQ (popUp.getMenu().getNumItems(), 4);
    EXPECT_TRUE (popUp.getAudioPage().isVisible());
    EXPECT_FALSE (popUp.getMidiPage().isVisible());

    popUp.getAudioPage().getSampleRateCombo().setSelectedId (4, juce::sendNotificationSync);
    popUp.getMenu().mouseDown (UI::Testing::mouse (popUp.getMenu(), popUp.getMenu().getItemBounds()[1].getCentre()));
    EXPECT_EQ (popUp.getSelectedPage(), 1);
    EXPECT_FALSE (popUp.getAudioPage().isVisible());
    EXPECT_TRUE (popUp.getMidiPage().isVisible());

    popUp.getMenu().setSelectedIndex (3, true);
    EXPECT_TRUE (popUp.getPresetPage().isVisible());
    popUp.getMenu().setSelectedIndex (0, true);
    // Sample rate id 4 is 96 kHz, chosen before the page was hidden.
    EXPECT_EQ (popUp.getAudioPage().getSampleRateCombo().getText(), "96 kHz");
}

TEST_F (ExportPopUpComponentTest, TheMenuColumnAndThePageRowsFollowTheLayout)
{
    // Content (261, 68.5, 768, 456).
    EXPECT_EQ (popUp.getMenu().getBounds(), juce::Rectangle<int> (261, 68, 200, 456));
    auto& page = popUp.getAudioPage();
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (461, 68, 568, 456));

    // Inner (30, 30, 508, 396); the strip is its bottom 60 pixels.
    EXPECT_EQ (page.getExportButton().getBounds(), juce::Rectangle<int> (156, 380, 256, 32));
    EXPECT_EQ (page.getProgressBar().getBounds(), juce::Rectangle<int> (30, 380, 508, 32));
    // (336 - 180) / 2 = 78 above the rows; rows of 30 with gaps of 15.
    EXPECT_EQ (page.getBitDepthCombo().getBounds(), juce::Rectangle<int> (388, 108, 150, 30));
    EXPECT_EQ (page.getRangeCombo().getBounds(), juce::Rectangle<int> (388, 243, 150, 30));
}

TEST_F (ExportPopUpComponentTest, TheRealSaveDialogOpensAndItsCancelStartsNothing)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";

    // In JUCE triggerClick only posts the click, so the dialog can't exist yet when this returns.
    popUp.getAudioPage().getExportButton().triggerClick();
    ASSERT_TRUE (UI::Testing::runUntil (
        [] { return UI::Testing::currentModal<juce::FileChooserDialogBox>() != nullptr; }, 5000));
    auto* dialog = UI::Testing::currentModal<juce::FileChooserDialogBox>();
    EXPECT_EQ (dialog->getName(), "Set Save Location");
    // The result 0 is what a cancelled modal dialog returns. Its callback arrives as a message, so
    // the queue is drained before the checks.
    dialog->exitModalState (0);
    UI::Testing::drainMessages (50);

    EXPECT_FALSE (processor.isExportRunning());
    EXPECT_TRUE (popUp.getAudioPage().getExportButton().isVisible());
}

} // namespace
} // namespace Quorel::UI::Layout
