#include "detection/analysis/SpectralPeakPicker.h"
#include "SyntheticSignals.h"
#include "detection/analysis/BlackmanHarrisWindow.h"
#include "detection/analysis/MagnitudeSpectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int frameSize = 4096;
constexpr double binWidth = sampleRate / frameSize;

/** The windowed magnitude spectrum of a sum of sines, as the chain computes it. */
std::vector<float> spectrumOf (std::initializer_list<Testing::Partial> partials)
{
    auto frame = Testing::sines (partials, sampleRate, frameSize);
    BlackmanHarrisWindow (frameSize).apply (frame.data(), frame.data());

    MagnitudeSpectrum spectrum (frameSize);
    std::vector<float> magnitudes ((size_t) spectrum.getNumBins());
    spectrum.compute (frame.data(), magnitudes.data());
    return magnitudes;
}

SpectralPeak strongest (const std::vector<SpectralPeak>& peaks)
{
    return *std::max_element (peaks.begin(), peaks.end(),
                              [] (const auto& a, const auto& b) { return a.magnitude < b.magnitude; });
}

TEST (SpectralPeakPickerTest, ParabolicInterpolationFindsASineBetweenBins)
{
    const SpectralPeakPicker picker ({sampleRate, 27.0, 1760.0, 48}, frameSize / 2 + 1);
    EXPECT_DOUBLE_EQ (picker.getBinWidth(), binWidth);
    std::vector<SpectralPeak> peaks;

    for (const auto offset : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9})
    {
        SCOPED_TRACE (offset);
        const auto frequency = (40.0 + offset) * binWidth;
        picker.find (spectrumOf ({{frequency, 0.5}}).data(), peaks);
        ASSERT_FALSE (peaks.empty());
        const auto peak = strongest (peaks);

        // Without the parabola the error would reach half a bin and the magnitude would drop by 0.83 dB
        // (9 %) between bins; with it the error stays under 0.035 bins and 3 %.
        EXPECT_NEAR (peak.frequency, frequency, 0.04 * binWidth);
        EXPECT_NEAR (peak.magnitude, 0.5, 0.5 * 0.035);
    }
}

TEST (SpectralPeakPickerTest, SeparatesTheNotesOfAChord)
{
    const SpectralPeakPicker picker ({sampleRate, 27.0, 1760.0, 48}, frameSize / 2 + 1);
    std::vector<SpectralPeak> peaks;
    const double notes[] {Testing::frequencyOfMidiNote (60), Testing::frequencyOfMidiNote (64),
                          Testing::frequencyOfMidiNote (67)};

    picker.find (spectrumOf ({{notes[0], 0.3}, {notes[1], 0.3}, {notes[2], 0.3}}).data(), peaks);

    std::sort (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.magnitude > b.magnitude; });
    ASSERT_GE (peaks.size(), 3u);
    std::sort (peaks.begin(), peaks.begin() + 3,
               [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (peaks[i].frequency, notes[i], 0.04 * binWidth) << i;
        EXPECT_NEAR (peaks[i].magnitude, 0.3, 0.3 * 0.035) << i;
    }

    EXPECT_LT (peaks[3].magnitude, 1.0e-3f);
}

/** A hand-made spectrum of 64 bins (bin width 10 Hz at 1,260 Hz) with triangular peaks. */
std::vector<float> triangles (std::initializer_list<std::pair<int, float>> peaks)
{
    std::vector<float> magnitudes (64, 0.0f);

    for (const auto& [bin, height] : peaks)
    {
        magnitudes[(size_t) bin] = height;
        magnitudes[(size_t) bin - 1] = magnitudes[(size_t) bin + 1] = height / 2;
    }

    return magnitudes;
}

constexpr double toyRate = 1260.0; // Nyquist 630 Hz over 63 bin steps: 10 Hz a bin

TEST (SpectralPeakPickerTest, TheCountLimitKeepsTheLowestFrequencies)
{
    const SpectralPeakPicker picker ({toyRate, 0.0, 630.0, 3}, 64);
    std::vector<SpectralPeak> peaks;
    picker.find (triangles ({{5, 0.1f}, {10, 0.2f}, {20, 0.3f}, {30, 9.0f}, {40, 8.0f}}).data(), peaks);

    ASSERT_EQ (peaks.size(), 3u);
    EXPECT_FLOAT_EQ (peaks[0].frequency, 50.0f);
    EXPECT_FLOAT_EQ (peaks[1].frequency, 100.0f);
    EXPECT_FLOAT_EQ (peaks[2].frequency, 200.0f);
    EXPECT_FLOAT_EQ (peaks[2].magnitude, 0.3f);
}

TEST (SpectralPeakPickerTest, OnlyBinsBetweenTheLimitsCanBePeaks)
{
    // 45 Hz rounds up to bin 5 and 305 Hz down to bin 30. Bins 0 and 63 lack a neighbour.
    auto magnitudes = triangles ({{3, 1.0f}, {5, 1.0f}, {30, 1.0f}, {32, 1.0f}});
    magnitudes[0] = 7.0f;
    magnitudes[63] = 7.0f;
    std::vector<SpectralPeak> peaks;

    SpectralPeakPicker ({toyRate, 45.0, 305.0, 100}, 64).find (magnitudes.data(), peaks);
    ASSERT_EQ (peaks.size(), 2u);
    EXPECT_FLOAT_EQ (peaks[0].frequency, 50.0f);
    EXPECT_FLOAT_EQ (peaks[1].frequency, 300.0f);

    SpectralPeakPicker ({toyRate, 0.0, 630.0, 100}, 64).find (magnitudes.data(), peaks);
    ASSERT_EQ (peaks.size(), 4u);
    EXPECT_FLOAT_EQ (peaks.front().frequency, 30.0f);
    EXPECT_FLOAT_EQ (peaks.back().frequency, 320.0f);
}

TEST (SpectralPeakPickerTest, FlatTopsSitInTheirMiddleAndShouldersAreNoPeaks)
{
    const SpectralPeakPicker picker ({toyRate, 0.0, 630.0, 100}, 64);
    std::vector<SpectralPeak> peaks;
    std::vector<float> magnitudes (64, 0.0f);

    // Bins 10..12 flat at 3, bins 20..21 flat at 2 but rising on to 4 at bin 22: the first run and bin 22
    // are peaks, the shoulder is not.
    magnitudes[9] = 1.0f;
    magnitudes[10] = magnitudes[11] = magnitudes[12] = 3.0f;
    magnitudes[13] = 1.0f;
    magnitudes[19] = 1.0f;
    magnitudes[20] = magnitudes[21] = 2.0f;
    magnitudes[22] = 4.0f;
    magnitudes[23] = 1.0f;
    picker.find (magnitudes.data(), peaks);

    ASSERT_EQ (peaks.size(), 2u);
    EXPECT_FLOAT_EQ (peaks[0].frequency, 110.0f);
    EXPECT_FLOAT_EQ (peaks[0].magnitude, 3.0f);
    EXPECT_NEAR (peaks[1].frequency, 220.0 + 10.0 * 0.5 * (2.0 - 1.0) / (2.0 - 8.0 + 1.0), 1.0e-4);

    // Nothing above zero, nothing found.
    std::fill (magnitudes.begin(), magnitudes.end(), 0.0f);
    picker.find (magnitudes.data(), peaks);
    EXPECT_TRUE (peaks.empty());
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
