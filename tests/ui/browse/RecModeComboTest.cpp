/*
 * Checks the combo that shows the recording mode kept in a processor parameter, along with the
 * threshold button that belongs to audio detection. A changed parameter reaches the label and the
 * button through an asynchronous update, which the tests deliver at once instead of running a
 * message loop.
 */
#include "ui/browse/RecModeCombo.h"

#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Parameters::AttachmentValue;

class RecModeComboTest : public ::testing::Test
{
protected:
    // The position is away from the origin, so children laid out in the parent's coordinates would
    // fail the bounds checks.
    RecModeComboTest() { combo.setBounds (184, 22, 180, 34); }

    void setMode (int mode)
    {
        host.parameters().setValue (Plugin::ParameterIds::recModes, AttachmentValue (mode), false);
        // Runs the pending update now; without it the label and the button would still show the
        // previous mode.
        combo.handleUpdateNowIfNeeded();
    }

    Testing::PreviewProcessor host;
    RecModeCombo combo {*host.processor};
};

TEST_F (RecModeComboTest, ShowsTheModeAndTheThresholdButtonOnlyForAudio)
{
    EXPECT_EQ (combo.getValueLabel().getText(), "None") << "before the first update";
    combo.handleUpdateNowIfNeeded();
    EXPECT_EQ (combo.getValueLabel().getText(), "Detect MIDI");
    EXPECT_FALSE (combo.getThresholdButton().isVisible());

    setMode (1);
    EXPECT_EQ (combo.getValueLabel().getText(), "Detect Audio");
    EXPECT_TRUE (combo.getThresholdButton().isVisible());

    setMode (0);
    EXPECT_FALSE (combo.getThresholdButton().isVisible());
}

TEST_F (RecModeComboTest, LaysOutInItsOwnCoordinatesAndReportsThresholdClicks)
{
    EXPECT_EQ (combo.getSelector().getBounds(), juce::Rectangle<int> (0, 0, 180, 34));
    EXPECT_EQ (combo.getValueLabel().getBounds(), juce::Rectangle<int> (12, 10, 156, 12));
    EXPECT_EQ (combo.getThresholdButton().getBounds(), juce::Rectangle<int> (99, 4, 24, 27));
    // The selector is fully transparent, so the label's text is what can be seen, while the
    // selector still covers the whole area.
    EXPECT_EQ (combo.getSelector().getAlpha(), 0.0f);

    int clicks = 0;
    combo.onThresholdClicked = [&] { ++clicks; };
    // Mode 1 is the one that shows the threshold button.
    setMode (1);
    Testing::click (combo.getThresholdButton());
    EXPECT_EQ (clicks, 1);
}

TEST_F (RecModeComboTest, TheChevronLightsUpWhileHovered)
{
    // Takes the brightest pixel of the 24 by 24 square from (151, 4), so the check does not depend
    // on the chevron's exact shape.
    const auto chevronBrightness = [this]
    {
        const auto image = combo.createComponentSnapshot (combo.getLocalBounds());
        float brightest = 0.0f;
        for (int x = 151; x < 175; ++x)
            for (int y = 4; y < 28; ++y)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    };
    const auto idle = chevronBrightness();
    combo.mouseEnter (Testing::mouseEventAt (combo, {160.0f, 10.0f}));
    EXPECT_TRUE (combo.isHovered());
    EXPECT_GT (chevronBrightness(), idle);
    combo.mouseExit (Testing::mouseEventAt (combo, {160.0f, 10.0f}));
    EXPECT_FLOAT_EQ (chevronBrightness(), idle);
}

} // namespace
} // namespace Quorel::UI::Components
