/*
 * Checks where two sliders place their value. Knobs are rendered to an image and probed for the
 * value colour at chosen angles, while the horizontal slider is checked through the numbers its
 * look-and-feel returns, without any drawing.
 */
#include "ui/controls/RotarySlider.h"
#include "ui/controls/HorizontalSlider.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Style::Testing::render;

/** Whether the value colour shows near a point of the knob's arc. */
bool valueArcAt (const juce::Image& image, float angle)
{
    // The numbers fit a knob rendered at 102 by 102 pixels, with its centre at 51. Angles run
    // clockwise from the top: 0.5 pi probes x 101, y 51, the rightmost point.
    const float r = 50.0f, cx = 51.0f, cy = 51.0f;
    const int x = juce::roundToInt (cx + r * std::sin (angle)), y = juce::roundToInt (cy - r * std::cos (angle));

    // One hit among 3 by 3 pixels is enough, which absorbs rounding and the soft edge of the arc.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt (x + dx, y + dy);
            if (c.getAlpha() > 150 && c.getGreen() > 150 && c.getRed() < 160)
                return true;
        }

    return false;
}

TEST (RotarySliderTest, TheValueArcStartsAtItsOrigin)
{
    const float a0 = RotarySlider::startAngle, a1 = RotarySlider::endAngle;
    const float pi = juce::MathConstants<float>::pi;

    struct Case
    {
        int origin;
        double value;
        std::vector<float> arcAt, noArcAt;
    };
    const Case cases[] = {
        // From the top: at the bottom of the range the arc runs back from the top to the start.
        {RotarySlider::arcFromTop, 0.0, {1.9f * pi, 1.5f * pi}, {0.25f * pi, 0.5f * pi}},
        {RotarySlider::arcFromTop, 0.5, {}, {1.5f * pi, 0.5f * pi}},
        {RotarySlider::arcFromTop, 1.0, {0.1f * pi, 0.5f * pi}, {1.5f * pi}},
        {RotarySlider::arcFromStart, 0.5, {1.5f * pi, 1.9f * pi}, {0.5f * pi}},
        {RotarySlider::arcFromEnd, 0.5, {0.5f * pi, 0.1f * pi}, {1.5f * pi}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.origin) + " at " + juce::String (c.value));
        RotarySlider knob (nullptr, "Pan", c.origin);
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value);
        knob.setBounds (0, 0, 102, 102);
        const auto image = render (knob);

        for (auto angle : c.arcAt)
            EXPECT_TRUE (valueArcAt (image, angle)) << angle;
        for (auto angle : c.noArcAt)
            EXPECT_FALSE (valueArcAt (image, angle)) << angle;
    }

    // Both calls must land a quarter of the way from a0 to a1; the second is allowed a small
    // tolerance instead of float equality.
    EXPECT_FLOAT_EQ (RotarySlider::RotarySliderLnf::valueAngle (0, 0.25f, a0, a1), a0 + (a1 - a0) * 0.25f);
    EXPECT_NEAR (RotarySlider::RotarySliderLnf::valueAngle (2, 0.25f, a0, a1), a0 + (a1 - a0) * 0.25f, 1.0e-5f);
}

TEST (HorizontalSliderTest, ASymmetricRangeGrowsTheValueTrackFromTheCentre)
{

    juce::Slider bipolar, unipolar;
    bipolar.setRange (-1.0, 1.0);
    unipolar.setRange (0.0, 1.0);
    // The centre of a track 100 long that begins at 7 is 7 + 50 = 57; the one-sided range keeps
    // the start, 7.
    EXPECT_FLOAT_EQ (HorizontalSlider::HorizontalSliderLnf::trackStart (bipolar, 7.0f, 100.0f), 57.0f);
    EXPECT_FLOAT_EQ (HorizontalSlider::HorizontalSliderLnf::trackStart (unipolar, 7.0f, 100.0f), 7.0f);

    HorizontalSlider::HorizontalSliderLnf look;
    bipolar.setLookAndFeel (&look);
    bipolar.setBounds (0, 0, 114, 20);
    EXPECT_EQ (look.getSliderLayout (bipolar).sliderBounds, juce::Rectangle<int> (7, 0, 100, 20));
    // The look is declared after the slider and so is destroyed first; the slider has to let go of
    // it before that.
    bipolar.setLookAndFeel (nullptr);
}

} // namespace
} // namespace Quorel::UI::Components
