/*
 * Runs synthetic sines through LinearResampler and checks the output's length, its distance from
 * the ideal sine and its independence from block sizes, plus pass-through, reset and the refusal
 * of bad settings. The tests that compare signals share convert, which cuts the input into blocks
 * and joins what the process calls return. A resampler must be prepared before it goes to convert,
 * because the output buffer is sized from getMaxOutputBlock. Expected values come from a formula,
 * from the input itself or from another run over the same input.
 */
#include "detection/analysis/LinearResampler.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
constexpr double analysisRate = 44100.0;

/** Feeds samples through in blocks of blockSize and collects the whole output. Each block is copied
    behind garbage first, as a block from a reused buffer would be, so nothing outside it can pass for
    the stream's previous sample. */
std::vector<float> convert (LinearResampler& resampler, const std::vector<float>& input, int blockSize)
{
    std::vector<float> output;
    std::vector<float> block ((size_t) resampler.getMaxOutputBlock());
    std::vector<float> scratch ((size_t) blockSize + 8, 1000.0f);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 48000 samples in blocks of 1024 make 46 full blocks and
        // one of 896.
        const auto count = (int) std::min ((size_t) blockSize, input.size() - start);
        std::copy (input.begin() + (long) start, input.begin() + (long) start + count, scratch.begin() + 8);
        const auto produced = resampler.process (scratch.data() + 8, count, block.data());
        EXPECT_LE (produced, resampler.getMaxOutputBlock());
        output.insert (output.end(), block.begin(), block.begin() + produced);
    }

    return output;
}

class LinearResamplerRateTest : public ::testing::TestWithParam<double>
{
};

TEST_P (LinearResamplerRateTest, StreamsToTheAnalysisRateWithTheRightLengthAndPitch)
{
    const auto inputRate = GetParam();
    LinearResampler resampler;
    ASSERT_TRUE (resampler.prepare (inputRate, analysisRate, 1024));

    const auto seconds = 2;
    const auto input = Testing::sines ({{1000.0, 0.5}}, inputRate, (int) inputRate * seconds);
    const auto output = convert (resampler, input, 1024);

    EXPECT_NEAR ((double) output.size(), analysisRate * seconds, 1.0);

    // Linear interpolation delays the stream by one input sample; between input samples it strays from the
    // sine by at most A (pi f / fs)^2 / 2.
    const auto bound = 0.5 * std::pow (juce::MathConstants<double>::pi * 1000.0 / inputRate, 2.0) / 2.0 * 1.1 + 1.0e-5;
    // Equal rates pass samples straight through, so nothing is delayed. At 48000 Hz the bound
    // above comes to about 0.0012.
    const auto delay = inputRate == analysisRate ? 0.0 : 1.0 / inputRate;
    double worst = 0.0;

    // The first 64 outputs are left out because the ideal sine has no start, while the stream
    // does. At 8000 Hz the one-sample delay alone lasts about 5.5 outputs.
    for (size_t n = 64; n < output.size(); ++n)
    {
        const auto ideal =
            0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * ((double) n / analysisRate - delay));
        worst = std::max (worst, std::abs (output[n] - ideal));
    }

    EXPECT_LT (worst, bound);
}

INSTANTIATE_TEST_SUITE_P (InputRates, LinearResamplerRateTest,
                          ::testing::Values (8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

TEST (LinearResamplerTest, OutputDoesNotDependOnHowTheStreamIsSplit)
{
    // Offset, so that the very first sample is not 0: a stream that starts with a one-sample block
    // must still begin like any other.
    auto input = Testing::sines ({{440.0, 0.3}, {1234.5, 0.2}}, 48000.0, 48000);

    for (auto& sample : input)
        sample += 0.25f;

    LinearResampler whole;
    ASSERT_TRUE (whole.prepare (48000.0, analysisRate, 1024));
    const auto reference = convert (whole, input, 1024);

    // With one-sample blocks, interpolating between two inputs needs the earlier one kept from a
    // previous call.
    for (const auto blockSize : {1, 2, 37, 512, 1000})
    {
        SCOPED_TRACE (blockSize);
        LinearResampler split;
        ASSERT_TRUE (split.prepare (48000.0, analysisRate, 1024));
        const auto output = convert (split, input, blockSize);

        ASSERT_EQ (output.size(), reference.size());
        // Floats are compared exactly, so the interpolation must come out the same to the last bit
        // wherever the blocks end.
        EXPECT_EQ (output, reference);
    }
}

TEST (LinearResamplerTest, EqualRatesPassSamplesThroughUnchanged)
{
    LinearResampler resampler;
    ASSERT_TRUE (resampler.prepare (analysisRate, analysisRate, 256));

    const auto input = Testing::sines ({{440.0, 0.9}}, analysisRate, 1000);
    EXPECT_EQ (convert (resampler, input, 256), input);
}

TEST (LinearResamplerTest, ResetStartsANewStream)
{
    LinearResampler resampler;
    ASSERT_TRUE (resampler.prepare (48000.0, analysisRate, 1024));
    const auto input = Testing::sines ({{440.0, 0.5}}, 48000.0, 4800);

    const auto first = convert (resampler, input, 1024);
    // No second prepare follows, so reset has to clear the stream's state yet keep the rates.
    resampler.reset();
    EXPECT_EQ (convert (resampler, input, 1024), first);
}

TEST (LinearResamplerTest, RefusesRatesItCannotConvertAndThenOutputsNothing)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // 10.0 and 1.0e9 are finite and positive but still have to be refused.
    for (const auto rate : {0.0, -48000.0, nan, infinity, 10.0, 1.0e9})
    {
        SCOPED_TRACE (rate);
        LinearResampler resampler;
        // Succeeding first gives the refused call a working setup to drop; on a fresh object the
        // checks below would prove less.
        ASSERT_TRUE (resampler.prepare (48000.0, analysisRate, 64));

        EXPECT_FALSE (resampler.prepare (rate, analysisRate, 64));
        EXPECT_FALSE (resampler.isPrepared());

        std::vector<float> input (64, 0.5f), output (1024);
        EXPECT_EQ (resampler.process (input.data(), 64, output.data()), 0);
    }

    LinearResampler resampler;
    EXPECT_FALSE (resampler.prepare (48000.0, analysisRate, 0));
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
