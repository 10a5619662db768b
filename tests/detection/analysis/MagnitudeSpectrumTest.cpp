#include "detection/analysis/MagnitudeSpectrum.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
TEST (MagnitudeSpectrumTest, UnscaledMagnitudesFromDcToNyquist)
{
    constexpr int size = 4096;
    MagnitudeSpectrum spectrum (size);
    ASSERT_EQ (spectrum.getNumBins(), 2049);
    std::vector<float> magnitudes (2049);

    // Constant 1: all of it at DC, |X(0)| = N.
    const std::vector<float> ones (size, 1.0f);
    spectrum.compute (ones.data(), magnitudes.data());
    EXPECT_NEAR (magnitudes[0], (float) size, 1.0e-2f);
    EXPECT_LT (*std::max_element (magnitudes.begin() + 1, magnitudes.end()), 1.0e-2f);

    // A sine of amplitude A on bin k: A N / 2 there; the alternating sequence sits on the Nyquist bin.
    const auto sine = Testing::sines ({{100.0 * 44100.0 / size, 0.5}}, 44100.0, size);
    spectrum.compute (sine.data(), magnitudes.data());
    EXPECT_NEAR (magnitudes[100], 0.5f * size / 2, 0.05f);
    EXPECT_LT (magnitudes[99] + magnitudes[101], 0.05f);

    std::vector<float> alternating (size);

    for (size_t n = 0; n < alternating.size(); ++n)
        alternating[n] = n % 2 == 0 ? 1.0f : -1.0f;

    spectrum.compute (alternating.data(), magnitudes.data());
    EXPECT_NEAR (magnitudes[2048], (float) size, 1.0e-2f);
    EXPECT_LT (magnitudes[2047], 1.0e-2f);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
