/*
 * Checks SilenceDetector's threshold table and the flags that measure derives from a frame's mean
 * square, one flag per threshold. Thresholds fall as the index rises, so a frame's flags are a run
 * of true followed by false. Frames of constant magnitude are used because their mean square is
 * simply the amplitude squared.
 */
#include "detection/analysis/SilenceDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
TEST (SilenceDetectorTest, ThresholdsAreTheDecibelValuesTakenAsAmplitudeRatios)
{
    const SilenceDetector detector;
    // Each value is 10^(dB / 20), from -10 dB in steps of 20 down to -130 dB. They are compared
    // with a mean square, where index 3, 3.16e-4, amounts to -35 dB of power.
    constexpr double expected[] {3.1622776601683794e-1, 3.1622776601683794e-2, 3.1622776601683794e-3,
                                 3.1622776601683794e-4, 3.1622776601683794e-5, 3.1622776601683794e-6,
                                 3.1622776601683794e-7};

    // Dividing makes the tolerance relative; an absolute one would be far looser for the smallest
    // thresholds.
    for (int i = 0; i < SilenceDetector::numThresholds; ++i)
        EXPECT_NEAR (detector.getThreshold (i) / expected[i], 1.0, 1.0e-12) << i;
}

TEST (SilenceDetectorTest, AFrameIsSilentForEveryThresholdAboveItsMeanSquare)
{
    const SilenceDetector detector;

    // A square wave of amplitude a has mean square a^2; put it just under and just over each threshold.
    for (int index = 0; index < SilenceDetector::numThresholds; ++index)
    {
        for (const auto factor : {0.9, 1.1})
        {
            SCOPED_TRACE (testing::Message() << "threshold " << index << " x " << factor);
            const auto amplitude = (float) std::sqrt (detector.getThreshold (index) * factor);
            std::vector<float> frame (4096);

            for (size_t n = 0; n < frame.size(); ++n)
                frame[n] = n % 2 == 0 ? amplitude : -amplitude;

            const auto flags = detector.measure (frame.data(), (int) frame.size());

            // For index 2 and factor 1.1 the mean square is about 0.00348: flags 0 and 1 are true,
            // the rest false. Factor 0.9 turns flag 2 true as well.
            for (int i = 0; i < SilenceDetector::numThresholds; ++i)
                EXPECT_EQ (flags[(size_t) i], i < index || (i == index && factor < 1.0)) << "flag " << i;
        }
    }
}

TEST (SilenceDetectorTest, ZerosAndEmptyFramesAreSilentEverywhereAndFullScaleNowhere)
{
    const SilenceDetector detector;
    const std::vector<float> zeros (4096, 0.0f), fullScale (4096, 1.0f);
    const SilenceDetector::Flags all {true, true, true, true, true, true, true};

    EXPECT_EQ (detector.measure (zeros.data(), 4096), all);
    // A count of 0 must give a defined result without reading the null pointer.
    EXPECT_EQ (detector.measure (nullptr, 0), all);
    EXPECT_EQ (detector.measure (fullScale.data(), 4096), SilenceDetector::Flags {});
}

TEST (SilenceDetectorTest, ZeroPaddingCountsTowardsTheMeanSquare)
{
    // Mean square 5e-5 sounds for threshold 4 (3.2e-5); with half the frame zero it falls to 2.5e-5,
    // which is silent there, as the zero-padded first frame of a stream is.
    const SilenceDetector detector;
    const auto amplitude = (float) std::sqrt (5.0e-5);
    std::vector<float> full (4096, amplitude), half (4096, 0.0f);
    std::fill (half.begin() + 2048, half.end(), amplitude);

    EXPECT_NEAR (SilenceDetector::meanSquare (half.data(), 4096), 2.5e-5, 1.0e-9);
    EXPECT_FALSE (detector.measure (full.data(), 4096)[4]);
    EXPECT_TRUE (detector.measure (half.data(), 4096)[4]);
    // Threshold 5 is 3.2e-6, still below 2.5e-5, so the padded frame sounds there.
    EXPECT_FALSE (detector.measure (half.data(), 4096)[5]);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
