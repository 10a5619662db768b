/*
 * Checks the threshold pop-over: dragged values are snapped before they are stored, its corners
 * stay transparent, and the close button hides it.
 */
#include "ui/browse/DetectionSensitivityComponent.h"

#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

class DetectionSensitivityComponentTest : public ::testing::Test
{
protected:
    DetectionSensitivityComponentTest()
    {
        popOver.setBounds (171, 67, 262, 60);
        // JUCE components start hidden, so without this the close button test would pass without a
        // click.
        popOver.setVisible (true);
    }

    Testing::PreviewProcessor host;
    DetectionSensitivityComponent popOver {*host.processor};
};

TEST_F (DetectionSensitivityComponentTest, ThresholdSliderStoresSnappedDecibels)
{
    EXPECT_EQ (popOver.getThresholdSlider().getBounds(), juce::Rectangle<int> (73, 16, 112, 28));
    // Values snap to steps of 12, and one halfway between two steps goes to the lower: -66 lies
    // between -72 and -60 and becomes -72, and 6 becomes 0. A value already on a step, such as 12,
    // stays.
    const std::pair<double, float> rows[] = {{-66.0, -72.0f}, {6.0, 0.0f}, {-30.0, -36.0f}, {12.0, 12.0f}};
    for (const auto& [dragged, stored] : rows)
    {
        SCOPED_TRACE (dragged);
        popOver.getThresholdSlider().setValue (dragged, juce::sendNotificationSync);
        EXPECT_EQ (host.parameters().getValue (Plugin::ParameterIds::detectSensitivity), stored);
    }
}

TEST_F (DetectionSensitivityComponentTest, PaintsARoundedPanelAndTheCloseButtonHidesIt)
{
    const auto image = popOver.createComponentSnapshot (popOver.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (40, 50), juce::Colour (0xff383838));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "outside the rounded corner";

    EXPECT_EQ (popOver.getCloseButton().getBounds(), juce::Rectangle<int> (218, 16, 28, 28));
    Testing::click (popOver.getCloseButton());
    EXPECT_FALSE (popOver.isVisible());
}

} // namespace
} // namespace Quorel::UI::Components
