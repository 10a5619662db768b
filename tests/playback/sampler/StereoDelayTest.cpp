/*
 * Feeds impulses to a tempo-synced delay and measures when its repeats come and how loud they are,
 * then checks how its memory follows the tempo. impulseResponse runs the delay block by block and
 * joins the output; peakIndex then finds where a repeat lands and energyAround how strong it is.
 * The lines may grow in prepare but not in updateTempo or process, so a slower tempo reaches their
 * capacity at the next prepare.
 */
#include "playback/sampler/StereoDelay.h"

#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorel::Core::Sampler
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

std::optional<juce::AudioPlayHead::PositionInfo> atTempo (double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    return info;
}

/** Feeds one impulse and then silence; returns each channel's output. */
std::vector<std::vector<float>> impulseResponse (StereoDelay& delay, int channels, int frames)
{
    std::vector<std::vector<float>> out ((size_t) channels);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    // Runs whole blocks, so the result can be longer than asked: 20000 frames take 40 blocks and
    // give 20480.
    for (int done = 0; done < frames; done += blockSize)
    {
        // process writes its output into this same buffer, so without the clear the repeats would
        // go back in as new input.
        buffer.clear();
        if (done == 0)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, 0, 1.0f);
        delay.process (buffer);
        for (int c = 0; c < channels; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c),
                                    buffer.getReadPointer (c) + blockSize);
    }
    return out;
}

double energyAround (const std::vector<float>& signal, double centre, int halfWidth)
{
    double sum = 0.0;
    // The window has 2 * halfWidth + 1 samples; those outside the signal count as zero.
    for (int i = (int) centre - halfWidth; i <= (int) centre + halfWidth; ++i)
        if (i >= 0 && i < (int) signal.size())
            sum += (double) signal[(size_t) i] * signal[(size_t) i];
    return sum;
}

int peakIndex (const std::vector<float>& signal, int from, int to)
{
    int best = from;
    // Nothing is checked here: from and to must lie within the signal. On a tie the earliest
    // sample wins.
    for (int i = from; i < to; ++i)
        if (std::abs (signal[(size_t) i]) > std::abs (signal[(size_t) best]))
            best = i;
    return best;
}

TEST (StereoDelayTest, RepeatsADottedEighthLaterAtHalfTheLevel)
{
    struct Case
    {
        std::optional<double> bpm;
        double milliseconds;
    };
    // A dotted eighth is three quarters of a beat, 45000 / bpm in milliseconds: 90 bpm gives 500.
    // The row without a tempo skips updateTempo and expects the time of 120 bpm.
    const Case cases[] = {{std::nullopt, 375.0}, {90.0, 500.0}, {140.0, 321.428571}, {120.0, 375.0}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.milliseconds);
        StereoDelay delay;
        delay.prepare (rate, blockSize, 2);
        if (row.bpm.has_value())
            delay.updateTempo (atTempo (*row.bpm));
        EXPECT_NEAR (delay.getDelayTimeMilliseconds(), row.milliseconds, 0.001);

        const double delayFrames = row.milliseconds * 0.001 * rate;
        // Long enough for the third repeat and its search margin, too short for the fourth: at 375
        // ms the repeats are 18000 frames apart and 63000 are asked for.
        const auto out = impulseResponse (delay, 2, (int) (delayFrames * 3.5));

        for (const auto& side : out)
        {
            // Nothing before the first repeat: the output is wet only.
            EXPECT_LT (energyAround (side, delayFrames / 2, (int) (delayFrames / 2) - 64), 1.0e-9);

            for (int repeat = 1; repeat <= 3; ++repeat)
            {
                const double at = delayFrames * repeat;
                EXPECT_NEAR (peakIndex (side, (int) at - 200, (int) at + 200), at, 3.0) << "repeat " << repeat;
                if (repeat > 1)
                {
                    // Energy is the square of the level, so the root of the ratio compares levels.
                    // The sum over 129 samples also covers a repeat spread over several of them.
                    const double ratio =
                        std::sqrt (energyAround (side, at, 64) / energyAround (side, at - delayFrames, 64));
                    EXPECT_NEAR (ratio, 0.5, 0.02) << "repeat " << repeat;
                }
            }
        }
    }
}

TEST (StereoDelayTest, AMonoBufferGetsTheSameRepeats)
{
    StereoDelay delay;
    delay.prepare (rate, blockSize, 1);
    const auto out = impulseResponse (delay, 1, 20000);
    EXPECT_NEAR (peakIndex (out[0], 17000, 19000), 18000, 3);
    EXPECT_GT (energyAround (out[0], 18000, 64), 0.1);
}

TEST (StereoDelayTest, SlowTempiAreHeldToTheLinesUntilTheyArePreparedAgain)
{
    StereoDelay delay;
    delay.prepare (rate, blockSize, 2);
    const int initialCapacity = delay.getCapacityFrames();
    EXPECT_GE (initialCapacity, (int) (4.0 * rate));

    // 5 bpm: a dotted eighth lasts 9 s, longer than the lines; the audio thread does not grow them.
    delay.updateTempo (atTempo (5.0));
    EXPECT_NEAR (delay.getDelayTimeMilliseconds(), 9000.0, 1.0e-6);
    // Made before the counter's scope, so its own allocation is not counted.
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    {
        const Testing::ScopedAllocationCounter allocations;
        delay.updateTempo (atTempo (5.0));
        delay.process (buffer);
        EXPECT_EQ (allocations.getCount(), 0);
    }
    EXPECT_EQ (delay.getCapacityFrames(), initialCapacity);

    // This prepare sizes the lines for the 9 s still set, 432000 frames at this rate.
    delay.prepare (rate, blockSize, 2);
    EXPECT_GE (delay.getCapacityFrames(), (int) (9.0 * rate));

    // A tempo near 0 is held to the longest delay, so the lines stay bounded.
    delay.updateTempo (atTempo (1.0e-6));
    // 45000 / 1.0e-6 would be 4.5e10 ms, so only the cap can give this value.
    EXPECT_EQ (delay.getDelayTimeMilliseconds(), StereoDelay::maxDelaySeconds * 1000.0);
    delay.prepare (rate, blockSize, 2);
    EXPECT_LE (delay.getCapacityFrames(), (int) ((StereoDelay::maxDelaySeconds + 0.1) * rate));

    // No tempo or a tempo of 0 leaves the time as it was.
    delay.updateTempo (atTempo (120.0));
    delay.updateTempo (atTempo (0.0));
    delay.updateTempo (std::nullopt);
    EXPECT_NEAR (delay.getDelayTimeMilliseconds(), 375.0, 1.0e-9);
}

} // namespace
} // namespace Quorel::Core::Sampler
