/*
 * Runs synthetic sines through a ChromaChain and checks the treble profile, bass profile and
 * silence flags of the frames it yields. The analyse helper writes a signal in blocks and calls
 * process until it returns false, collecting a ChromaFrame for each success. Signals at other
 * rates than 44.1 kHz need a prepare call first; a newly constructed chain takes 44.1 kHz as it
 * is. Expected frame counts are the signal's length at 44.1 kHz divided by 2048, rounded down. The
 * checks on tones skip the first frame or two, where the signal has just begun.
 */
#include "detection/analysis/ChromaChain.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
/** Writes the samples in blocks of blockSize and drains the chain after each write. */
std::vector<ChromaFrame> analyse (ChromaChain& chain, const std::vector<float>& samples, int blockSize)
{
    std::vector<ChromaFrame> frames;
    ChromaFrame frame;

    for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
    {
        const auto count = (int) std::min ((size_t) blockSize, samples.size() - start);
        // Holds for a chain without a usable rate too: write still has to report the whole block
        // as taken.
        EXPECT_EQ (chain.write (samples.data() + start, count), count);

        // The same frame object is filled again by each step, so push_back keeps a copy.
        while (chain.process (frame))
            frames.push_back (frame);
    }

    return frames;
}

/** Bin indices, strongest first. */
std::array<int, 12> ranking (const PitchClassVector& profile)
{
    std::array<int, 12> bins {};
    std::iota (bins.begin(), bins.end(), 0);
    // The stable sort leaves equal bins in index order, so ties give the same ranking on each run.
    std::stable_sort (bins.begin(), bins.end(),
                      [&profile] (int a, int b) { return profile[(size_t) a] > profile[(size_t) b]; });
    return bins;
}

// Compares the floats exactly, so two runs count as equal only if their profiles match in full.
bool sameFrame (const ChromaFrame& a, const ChromaFrame& b)
{
    return a.treble == b.treble && a.bass == b.bass && a.silent == b.silent;
}

// Profile bins count from A: C is 3, E is 7, G is 10.
constexpr int binA = 0, binC = 3, binE = 7, binG = 10;

class ChromaChainRateTest : public ::testing::TestWithParam<double>
{
};

TEST_P (ChromaChainRateTest, AnA440SineIsBinZeroAtAnyInputRate)
{
    // Analysed at its own rate without conversion, A4 at 48 kHz would read as 404 Hz, near G#.
    const auto rate = GetParam();
    ChromaChain chain;
    ASSERT_TRUE (chain.prepare (rate));

    // One second of input at the tested rate becomes 44100 samples after conversion, which is 21
    // frames.
    const auto frames = analyse (chain, Testing::sines ({{440.0, 0.5}}, rate, (int) rate), 512);
    ASSERT_EQ ((int) frames.size(), 44100 / 2048);

    // Frame 0 is half zero padding, and the sine's abrupt start would spread energy into other
    // bins.
    for (size_t k = 1; k < frames.size(); ++k)
    {
        SCOPED_TRACE (k);
        // The strongest bin is expected to be exactly 1, so the limit for the others is relative
        // to it.
        EXPECT_EQ (frames[k].treble[binA], 1.0f);

        for (size_t bin = 1; bin < 12; ++bin)
            EXPECT_LT (frames[k].treble[bin], 1.0e-4f) << bin;
    }
}

INSTANTIATE_TEST_SUITE_P (InputRates, ChromaChainRateTest,
                          ::testing::Values (22050.0, 32000.0, 44100.0, 48000.0, 96000.0));

TEST (ChromaChainTest, ACMajorTriadGivesCEAndGAsTheStrongestTrebleBins)
{
    // With and without two overtones per note (the third ones land on B and D).
    const auto c4 = Testing::frequencyOfMidiNote (60), e4 = Testing::frequencyOfMidiNote (64),
               g4 = Testing::frequencyOfMidiNote (67);
    // The octave overtones fall on the chord's own bins. The third harmonic of C is another G,
    // while those of E and G add B and D, at 0.06 against 0.2 for the notes.
    const std::vector<std::vector<float>> signals {Testing::sines ({{c4, 0.2}, {e4, 0.2}, {g4, 0.2}}, 48000.0, 48000),
                                                   Testing::sines ({{c4, 0.2},
                                                                    {e4, 0.2},
                                                                    {g4, 0.2},
                                                                    {2 * c4, 0.1},
                                                                    {2 * e4, 0.1},
                                                                    {2 * g4, 0.1},
                                                                    {3 * c4, 0.06},
                                                                    {3 * e4, 0.06},
                                                                    {3 * g4, 0.06}},
                                                                   48000.0, 48000)};

    for (size_t s = 0; s < signals.size(); ++s)
    {
        SCOPED_TRACE (s == 0 ? "plain" : "with overtones");
        ChromaChain chain;
        ASSERT_TRUE (chain.prepare (48000.0));
        const auto frames = analyse (chain, signals[s], 1024);
        ASSERT_GT (frames.size(), 10u);

        for (size_t k = 2; k < frames.size(); ++k)
        {
            SCOPED_TRACE (k);
            auto top = ranking (frames[k].treble);
            // Puts the three strongest bins in index order, so the check asks which bins they are
            // and not which is loudest.
            std::sort (top.begin(), top.begin() + 3);
            EXPECT_EQ (std::vector<int> (top.begin(), top.begin() + 3), std::vector<int> ({binC, binE, binG}));
            // After the sort, top[0] is the lowest of the three bins, C, and not necessarily the
            // strongest.
            EXPECT_GT (frames[k].treble[(size_t) top[0]], 0.5f);
            // Index 3 of the ranking is the fourth strongest bin, the loudest one outside the
            // chord.
            EXPECT_LT (frames[k].treble[(size_t) ranking (frames[k].treble)[3]], 0.1f);
        }
    }
}

TEST (ChromaChainTest, TheBassProfileFollowsTheLowNoteOnly)
{
    // C3 (131 Hz) under E4 and G4: the bass range ends at 227 Hz, so only C counts there, and the
    // treble range (from 110 Hz) holds all three.
    ChromaChain chain;
    // MIDI notes 48, 64 and 67 are C3, E4 and G4. E4 is near 330 Hz and G4 near 392 Hz, both above
    // the bass range.
    const auto samples = Testing::sines ({{Testing::frequencyOfMidiNote (48), 0.3},
                                          {Testing::frequencyOfMidiNote (64), 0.2},
                                          {Testing::frequencyOfMidiNote (67), 0.2}},
                                         44100.0, 44100);
    const auto frames = analyse (chain, samples, 4096);
    ASSERT_GT (frames.size(), 10u);

    for (size_t k = 2; k < frames.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (frames[k].bass[binC], 1.0f);
        EXPECT_LT (frames[k].bass[binE] + frames[k].bass[binG], 1.0e-3f);

        auto top = ranking (frames[k].treble);
        std::sort (top.begin(), top.begin() + 3);
        EXPECT_EQ (std::vector<int> (top.begin(), top.begin() + 3), std::vector<int> ({binC, binE, binG}));
    }
}

TEST (ChromaChainTest, SilenceGivesZeroProfilesAndEveryFlag)
{
    ChromaChain chain;
    const auto frames = analyse (chain, std::vector<float> (44100, 0.0f), 512);
    ASSERT_EQ (frames.size(), 21u);

    for (const auto& frame : frames)
    {
        // With no energy there is no strongest bin to scale by. The result has to be plain zeros;
        // a NaN from dividing by zero would fail this comparison.
        EXPECT_EQ (frame.treble, PitchClassVector {});
        EXPECT_EQ (frame.bass, PitchClassVector {});
        EXPECT_EQ (frame.silent, SilenceDetector::Flags ({true, true, true, true, true, true, true}));
    }
}

TEST (ChromaChainTest, LevelSetsTheSilenceFlagsAndNotTheProfile)
{
    // Sine amplitude a has mean square a^2 / 2. At -40 dBFS (5e-5) the frame sounds from threshold 4 on.
    ChromaChain loud, quiet;
    // Amplitude 0.5 has mean square 0.125 and 0.01 has 5e-5. Both signals are 20000 samples long
    // and give 9 frames.
    const auto loudFrames = analyse (loud, Testing::sines ({{440.0, 0.5}}, 44100.0, 20000), 1024);
    const auto quietFrames = analyse (quiet, Testing::sines ({{440.0, 0.01}}, 44100.0, 20000), 1024);
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ (loudFrames.size(), quietFrames.size());

    for (size_t k = 1; k < quietFrames.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (quietFrames[k].silent, SilenceDetector::Flags ({true, true, true, true, false, false, false}));
        // Even the loud sine is silent for threshold 0, which therefore lies above 0.125.
        EXPECT_EQ (loudFrames[k].silent, SilenceDetector::Flags ({true, false, false, false, false, false, false}));
        // The profile still peaks at 1 for a sine 50 times weaker, so level has to be read from
        // the flags.
        EXPECT_EQ (quietFrames[k].treble[binA], 1.0f);
    }
}

TEST (ChromaChainTest, FramesDoNotDependOnHowWritesAndStepsInterleave)
{
    // A step takes in input only up to the next frame, so the same audio gives the same frames
    // whether it arrives at once or in small blocks with steps between them.
    const auto samples = Testing::sines ({{261.6, 0.3}, {98.0, 0.2}, {1500.0, 0.1}}, 48000.0, 96000);

    // This chain gets all 96000 samples in one write, so its buffer is made large enough, at
    // 262144. The chains below take at most 4096 at a time.
    ChromaChain atOnce (1 << 18);
    ASSERT_TRUE (atOnce.prepare (48000.0));
    const auto reference = analyse (atOnce, samples, (int) samples.size());
    // Two seconds at 48 kHz become 88200 samples, which is 43 frames.
    ASSERT_EQ ((int) reference.size(), 88200 / 2048);

    for (const auto blockSize : {1, 64, 441, 4096})
    {
        SCOPED_TRACE (blockSize);
        ChromaChain chain;
        ASSERT_TRUE (chain.prepare (48000.0));
        const auto frames = analyse (chain, samples, blockSize);
        // The std::equal call below takes its length from frames alone, so the sizes must be known
        // to match before it reads the reference.
        ASSERT_EQ (frames.size(), reference.size());
        EXPECT_TRUE (std::equal (frames.begin(), frames.end(), reference.begin(), sameFrame));
    }
}

TEST (ChromaChainTest, OneStepYieldsOneFrameAndLeavesTheResultAloneOtherwise)
{
    ChromaChain chain;
    // 6144 samples complete the third frame exactly, which leaves nothing pending once it has been
    // taken.
    const auto samples = Testing::sines ({{440.0, 0.5}}, 44100.0, 2048 * 3);
    chain.write (samples.data(), (int) samples.size());

    ChromaFrame frame;
    int steps = 0;

    while (chain.process (frame))
        ++steps;

    EXPECT_EQ (steps, 3);
    EXPECT_EQ (chain.getNumPendingSamples(), 0);

    // Marks the frame with a value that a step would overwrite, to show that an unsuccessful call
    // leaves the caller's last result as it was.
    frame.treble.fill (-1.0f);
    EXPECT_FALSE (chain.process (frame));
    EXPECT_EQ (frame.treble[0], -1.0f);
}

TEST (ChromaChainTest, AnUnconvertibleRateYieldsNothingUntilPreparedAgain)
{
    ChromaChain chain;
    EXPECT_FALSE (chain.prepare (-1.0));
    EXPECT_FALSE (chain.isPrepared());

    const auto samples = Testing::sines ({{440.0, 0.5}}, 48000.0, 48000);
    EXPECT_TRUE (analyse (chain, samples, 4096).empty());

    ASSERT_TRUE (chain.prepare (48000.0));
    // Sound written while the chain was unprepared must not add frames: the count is that of this
    // second alone.
    const auto frames = analyse (chain, samples, 4096);
    ASSERT_EQ (frames.size(), 44100u / 2048);
    EXPECT_EQ (frames.back().treble[binA], 1.0f);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
