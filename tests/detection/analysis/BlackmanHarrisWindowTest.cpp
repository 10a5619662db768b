#include "detection/analysis/BlackmanHarrisWindow.h"
#include "detection/analysis/MagnitudeSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
TEST (BlackmanHarrisWindowTest, FivePointWindowMatchesTheHandComputedValues)
{
    // n = 0..4 puts the cosines at 0, pi/2, pi: a0 - a1 + a2 - a3, a0 - a2, a0 + a1 + a2 + a3.
    // Their sum is 1.43506, and the window is scaled to sum to 2.
    const BlackmanHarrisWindow window (5);
    const auto scale = 2.0 / 1.43506;
    const double expected[] {0.00006, 0.21747, 1.0, 0.21747, 0.00006};

    for (size_t n = 0; n < 5; ++n)
        EXPECT_NEAR (window.getValues()[n], expected[n] * scale, 1.0e-6) << n;
}

TEST (BlackmanHarrisWindowTest, AnalysisSizeWindowFollowsTheClosedForm)
{
    constexpr int size = 4096;
    const BlackmanHarrisWindow window (size);
    const auto& [a0, a1, a2, a3] = BlackmanHarrisWindow::coefficients;

    EXPECT_DOUBLE_EQ (a0, 0.35875);
    EXPECT_DOUBLE_EQ (a1, 0.48829);
    EXPECT_DOUBLE_EQ (a2, 0.14128);
    EXPECT_DOUBLE_EQ (a3, 0.01168);

    // Each cosine sums to 1 over the symmetric window's N points, so the raw window sums to
    // N a0 - a1 + a2 - a3.
    const auto scale = 2.0 / (size * a0 - a1 + a2 - a3);
    double worst = 0.0;

    for (int n = 0; n < size; ++n)
    {
        const auto x = juce::MathConstants<double>::twoPi * n / (size - 1);
        const auto exact = (a0 - a1 * std::cos (x) + a2 * std::cos (2 * x) - a3 * std::cos (3 * x)) * scale;
        worst = std::max (worst, std::abs (window.getValues()[(size_t) n] - exact) / scale);
    }

    EXPECT_LT (worst, 1.0e-7);
    EXPECT_NEAR (std::accumulate (window.getValues().begin(), window.getValues().end(), 0.0), 2.0, 1.0e-5);
    EXPECT_TRUE (std::equal (window.getValues().begin(), window.getValues().end(), window.getValues().rbegin()));
}

TEST (BlackmanHarrisWindowTest, SideLobesStayNinetyTwoDecibelsDown)
{
    // The window's own spectrum, zero-padded 16 times: outside the main lobe (4 bins of the window's
    // length either side) nothing may come within 92 dB of the peak.
    constexpr int size = 4096, padding = 16;
    const BlackmanHarrisWindow window (size);
    std::vector<float> padded ((size_t) size * padding, 0.0f);
    std::copy (window.getValues().begin(), window.getValues().end(), padded.begin());

    MagnitudeSpectrum spectrum (size * padding);
    std::vector<float> magnitudes ((size_t) spectrum.getNumBins());
    spectrum.compute (padded.data(), magnitudes.data());

    const auto peak = magnitudes[0];
    const auto highestSideLobe = *std::max_element (magnitudes.begin() + 4 * padding + 1, magnitudes.end());

    EXPECT_NEAR (peak, 2.0f, 1.0e-4f);
    EXPECT_LT (20.0 * std::log10 (highestSideLobe / peak), -92.0);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
