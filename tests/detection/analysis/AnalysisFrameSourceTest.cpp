/*
 * Checks that samples written to an AnalysisFrameSource come back as frames of 4096 samples, 2048
 * apart, at 44.1 kHz whatever the input rate. Most tests follow the same path: prepare for a rate
 * if it is not 44.1 kHz, write samples, then call nextFrame until it returns false and read the
 * frame or its silence flags after each success. The first frame is half zeros, because frame k
 * starts at sample 2048 k - 2048. Other tests cover non-finite input, a full buffer and a rate
 * that cannot be used.
 */
#include "detection/analysis/AnalysisFrameSource.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
using Frames = std::vector<std::vector<float>>;

/** Writes the samples in blocks of blockSize, taking every frame that is ready after each write. */
Frames run (AnalysisFrameSource& source, const std::vector<float>& samples, int blockSize)
{
    Frames frames;

    for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
    {
        const auto count = (int) std::min ((size_t) blockSize, samples.size() - start);
        // A smaller return value would mean dropped samples, which would shift all later frames.
        // Draining after each write keeps room for the next block.
        EXPECT_EQ (source.write (samples.data() + start, count), count);

        while (source.nextFrame())
            frames.emplace_back (source.getFrame(), source.getFrame() + AnalysisFrameSource::frameSize);
    }

    return frames;
}

TEST (AnalysisFrameSourceTest, AtTheAnalysisRateFramesAreCutFromTheSamplesAsTheyCame)
{
    // Sample n holds n + 1, so a zero can only be padding. Whole numbers up to 30000 are exact in
    // float, which allows the exact comparisons below.
    std::vector<float> samples (30000);
    std::iota (samples.begin(), samples.end(), 1.0f);

    for (const auto blockSize : {1, 100, 512, 1024, 5000, 30000})
    {
        SCOPED_TRACE (blockSize);
        AnalysisFrameSource source;
        const auto frames = run (source, samples, blockSize);

        ASSERT_EQ (frames.size(), 30000u / 2048);

        for (size_t k = 0; k < frames.size(); ++k)
        {
            // Frame 0 starts at -2048 and has its first real sample at index 2048. Frame 1 starts
            // at 0 and runs from value 1 to value 4096.
            const auto start = (int) k * 2048 - 2048;
            EXPECT_EQ (frames[k][0], start < 0 ? 0.0f : (float) (start + 1)) << k;
            EXPECT_EQ (frames[k][2048], (float) (k * 2048 + 1)) << k;
            EXPECT_EQ (frames[k][4095], (float) (start + 4096)) << k;
        }

        // The 14 frames use up 28672 samples. The other 1328 already belong to the unfinished next
        // frame and no longer count as pending.
        EXPECT_EQ (source.getNumPendingSamples(), 0);
    }
}

TEST (AnalysisFrameSourceTest, EachCallHandsOutOneFrameAndAnUnfinishedFrameWaitsForInput)
{
    AnalysisFrameSource source;
    // The first three frames are complete after 2048, 4096 and 6144 samples, and this block has
    // 6143.
    const std::vector<float> block (2048 * 3 - 1, 0.25f);
    source.write (block.data(), (int) block.size());

    EXPECT_TRUE (source.nextFrame());
    EXPECT_TRUE (source.nextFrame());
    EXPECT_FALSE (source.nextFrame()); // one sample short of the third
    EXPECT_FALSE (source.nextFrame());

    source.write (block.data(), 1);
    EXPECT_TRUE (source.nextFrame());
    EXPECT_EQ (source.getFrame()[4095], 0.25f);
    EXPECT_FALSE (source.nextFrame());
}

struct RateCase
{
    double inputRate;
    int seconds;
};

class AnalysisFrameSourceRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (AnalysisFrameSourceRateTest, OtherRatesAreConvertedToTheAnalysisRateBeforeFraming)
{
    const auto [inputRate, seconds] = GetParam();
    AnalysisFrameSource source;
    ASSERT_TRUE (source.prepare (inputRate));

    // A 1 kHz sine: every frame after the first holds 4096 / 44.1 periods of it, whatever the input rate.
    const auto samples = Testing::sines ({{1000.0, 0.5}}, inputRate, (int) inputRate * seconds);
    const auto frames = run (source, samples, 512);

    // Three seconds give 132300 samples at 44.1 kHz and so 64 frames; two seconds give 88200 and
    // 43.
    EXPECT_EQ ((int) frames.size(), (int) (44100.0 * seconds) / 2048);

    const auto& frame = frames.back();
    // The last frame is the one compared, so an error in the conversion ratio has had time to add
    // up. With 64 frames it starts at sample 126976.
    const auto start = (int) (frames.size() - 1) * 2048 - 2048;
    double worst = 0.0;

    for (int i = 0; i < 4096; ++i)
    {
        // Conversion delays the signal by one input sample, and 44.1 kHz input passes without
        // delay. At 48 kHz, leaving this out would shift the phase by 0.13 rad and give an error
        // of about 0.065, well over the limit.
        const auto t = (start + i) / 44100.0 - (inputRate == 44100.0 ? 0.0 : 1.0 / inputRate);
        worst = std::max (
            worst, std::abs (frame[(size_t) i] - 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)));
    }

    EXPECT_LT (worst, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Rates, AnalysisFrameSourceRateTest,
                          ::testing::Values (RateCase {48000.0, 3}, RateCase {96000.0, 2}, RateCase {22050.0, 3},
                                             RateCase {32000.0, 2}, RateCase {44100.0, 2}));

TEST (AnalysisFrameSourceTest, InfinitiesAndNaNsAreTakenAsZeros)
{
    auto clean = Testing::sines ({{440.0, 0.5}}, 48000.0, 20000);
    auto dirty = clean;

    // The remainders by 3 cover all three cases: 0 and 777 become NaN, 1, 4096 and 19999 infinity,
    // and 10001 negative infinity.
    for (const auto index : {0, 1, 777, 4096, 10001, 19999})
    {
        clean[(size_t) index] = 0.0f;
        dirty[(size_t) index] = index % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                               : (index % 3 == 1 ? std::numeric_limits<float>::infinity()
                                                                 : -std::numeric_limits<float>::infinity());
    }

    AnalysisFrameSource cleanSource, dirtySource;
    ASSERT_TRUE (cleanSource.prepare (48000.0));
    ASSERT_TRUE (dirtySource.prepare (48000.0));

    const auto expected = run (cleanSource, clean, 1024);
    // Two empty results would compare equal and prove nothing.
    ASSERT_FALSE (expected.empty());
    // The comparison is exact, and a NaN that got through would fail it, since NaN is unequal to
    // itself.
    EXPECT_EQ (run (dirtySource, dirty, 1024), expected);
}

TEST (AnalysisFrameSourceTest, SilenceFlagsBelongToEachFrame)
{
    // A square wave of mean square 5e-5 sounds for threshold 4; the first frame is half zeros
    // (2.5e-5) and is silent there. Then digital silence.
    AnalysisFrameSource source;
    std::vector<float> samples (2048 * 4, 0.0f);

    // Alternating the sign leaves the square of each sample at 5e-5, so the mean square depends
    // only on how much of the frame the wave fills.
    for (size_t n = 0; n < 4096; ++n)
        samples[n] = (n % 2 == 0 ? 1.0f : -1.0f) * (float) std::sqrt (5.0e-5);

    // All four frames' input is written before the first is taken, so flags computed from the
    // newest input instead of the frame would show up here.
    source.write (samples.data(), (int) samples.size());
    std::vector<SilenceDetector::Flags> flags;

    while (source.nextFrame())
        flags.push_back (source.getSilenceFlags());

    ASSERT_EQ (flags.size(), 4u);
    EXPECT_TRUE (flags[0][4]);
    // A true flag means silent at that threshold, and later thresholds are lower: 2.5e-5 is under
    // number 4 but not under number 5.
    EXPECT_FALSE (flags[0][5]);
    EXPECT_FALSE (flags[1][4]); // all of the wave
    EXPECT_TRUE (flags[2][4]);  // half of it again
    EXPECT_EQ (flags[3], SilenceDetector::Flags ({true, true, true, true, true, true, true}));
}

TEST (AnalysisFrameSourceTest, AFullRingBufferDropsTheExcess)
{
    AnalysisFrameSource source (5000);
    const std::vector<float> block (3000, 0.5f);

    EXPECT_EQ (source.write (block.data(), 3000), 3000);
    // Only 2000 places are left of the 5000. The return value tells the caller that the last 1000
    // samples were not taken.
    EXPECT_EQ (source.write (block.data(), 3000), 2000);
    EXPECT_EQ (source.getNumPendingSamples(), 5000);

    int frames = 0;

    while (source.nextFrame())
        ++frames;

    EXPECT_EQ (frames, 5000 / 2048);
}

TEST (AnalysisFrameSourceTest, PrepareDropsPendingInputAndABadRateStopsTheFrames)
{
    AnalysisFrameSource source;
    const std::vector<float> block (8192, 0.5f);

    source.write (block.data(), 3000);
    ASSERT_TRUE (source.nextFrame());
    ASSERT_TRUE (source.prepare (48000.0));
    // The frame above used 2048 of the 3000 samples; the rest must not reach the stream at the new
    // rate.
    EXPECT_EQ (source.getNumPendingSamples(), 0);

    EXPECT_FALSE (source.prepare (0.0));
    EXPECT_FALSE (source.isPrepared());
    source.write (block.data(), 8192);
    EXPECT_FALSE (source.nextFrame());

    // A good rate starts afresh: the first frame is half zeros again.
    ASSERT_TRUE (source.prepare (44100.0));
    // These are exactly the samples the first frame needs: index 2047 is the last padding zero and
    // index 2048 the first real sample.
    source.write (block.data(), 2048);
    ASSERT_TRUE (source.nextFrame());
    EXPECT_EQ (source.getFrame()[2047], 0.0f);
    EXPECT_EQ (source.getFrame()[2048], 0.5f);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
