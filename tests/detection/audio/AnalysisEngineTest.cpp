#include "detection/audio/AnalysisEngine.h"
#include "tests/detection/audio/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace Quorel::Core::Analysis
{
namespace
{
using Testing::feedLive;
using Testing::namesOf;
using Testing::SynthChord;
using Testing::synthesise;

const SynthChord cMajor {0, {0, 4, 7}}, aMinor {9, {0, 3, 7}}, fMajor {5, {0, 4, 7}}, g7 {7, {0, 4, 7, 10}},
    dMinor7 {2, {0, 3, 7, 10}};

const std::vector<SynthChord> progression {cMajor, aMinor, fMajor, g7, dMinor7};
constexpr const char* progressionNames = "C maj, A min, F maj, G 7, D min7";

std::vector<float> silence (double seconds, double rate)
{
    return std::vector<float> ((size_t) (seconds * rate), 0.0f);
}

std::vector<float> operator+ (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

struct LiveCase
{
    double rate;
    int blockSize;
};

void PrintTo (const LiveCase& c, std::ostream* stream) { *stream << c.rate << " Hz in blocks of " << c.blockSize; }

class AnalysisEngineLiveTest : public ::testing::TestWithParam<LiveCase>
{
};

TEST_P (AnalysisEngineLiveTest, DetectsAProgressionFedThroughTheSampleQueue)
{
    const auto [rate, blockSize] = GetParam();
    AnalysisEngine engine (true);
    engine.prepare (rate, blockSize);

    // The trailing silence ends the last chord.
    feedLive (engine, synthesise (progression, 2.0, rate) + silence (1.0, rate), blockSize);
    EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
    EXPECT_TRUE (engine.takeResults().empty());
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, AnalysisEngineLiveTest,
                          ::testing::Values (LiveCase {44100.0, 512}, LiveCase {48000.0, 480}, LiveCase {48000.0, 64},
                                             LiveCase {96000.0, 1024}));

TEST (AnalysisEngineTest, NonFiniteSamplesAnalyseAsZeros)
{
    constexpr double rate = 44100.0;
    auto withZeros = synthesise ({cMajor, aMinor}, 2.0, rate) + silence (1.0, rate);
    auto withNaNs = withZeros;

    for (size_t i = 0; i < withZeros.size(); i += 97)
    {
        withZeros[i] = 0.0f;
        withNaNs[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    }

    AnalysisEngine zeros (true), nans (true);
    feedLive (zeros, withZeros, 512);
    feedLive (nans, withNaNs, 512);

    EXPECT_EQ (namesOf (zeros.takeResults()), "C maj, A min");
    EXPECT_EQ (namesOf (nans.takeResults()), "C maj, A min");
}

TEST (AnalysisEngineTest, TheLiveEngineKeepsTheUsersThresholdAcrossResets)
{
    constexpr double rate = 48000.0;
    AnalysisEngine engine (true);
    engine.prepare (rate, 512);

    // Index 7 names no threshold: every frame is silent, and nine of them reset the silence state. The
    // user's choice survives that reset, a requested reset and a new prepare, so nothing is ever detected.
    engine.setThresholdIndex (7);
    feedLive (engine, synthesise (progression, 2.0, rate), 512);
    EXPECT_EQ (engine.getThresholdIndex(), 7);

    engine.requestReset();
    engine.prepare (rate, 512);
    feedLive (engine, synthesise (progression, 2.0, rate) + silence (1.0, rate), 512);
    EXPECT_EQ (engine.getThresholdIndex(), 7);
    EXPECT_TRUE (engine.takeResults().empty());

    // Back to a real threshold: the same audio is detected again, and that index survives as well.
    engine.setThresholdIndex (3);
    engine.reset (true, true, true);
    EXPECT_EQ (engine.getThresholdIndex(), 3);
    feedLive (engine, synthesise (progression, 2.0, rate) + silence (1.0, rate), 512);
    EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
    EXPECT_EQ (engine.getThresholdIndex(), 3);
}

TEST (AnalysisEngineTest, TheFileEngineStartsEveryResetAtTheDefaultThreshold)
{
    AnalysisEngine engine (false);
    engine.setThresholdIndex (1);
    engine.reset (false, false, true);
    EXPECT_EQ (engine.getThresholdIndex(), AnalysisEngine::defaultThresholdIndex);

    engine.setThresholdIndex (6);
    engine.requestReset();
    engine.step();
    EXPECT_EQ (engine.getThresholdIndex(), AnalysisEngine::defaultThresholdIndex);
}

TEST (AnalysisEngineTest, AHeldChordInAFileIsOneChordHoweverLong)
{
    // The tone sits near -20 dB mean square, which the two highest thresholds (index 0 and 1) count as
    // silence. Long sound must not raise the file engine's threshold that far: the chord would be cut into
    // pieces by silence that is not there, and written once per piece.
    constexpr double rate = 44100.0;
    const auto tone = synthesise ({cMajor}, 20.0, rate);
    AnalysisEngine engine (false);
    engine.prepare (rate, -1);

    for (size_t start = 0; start + AnalysisEngine::fileBlockSize <= tone.size(); start += AnalysisEngine::fileBlockSize)
    {
        engine.pushSamples (tone.data() + start, AnalysisEngine::fileBlockSize);

        while (engine.step())
            ASSERT_EQ (engine.getThresholdIndex(), AnalysisEngine::defaultThresholdIndex);
    }

    engine.flushPending();
    EXPECT_EQ (namesOf (engine.takeResults()), "C maj");
}

TEST (AnalysisEngineTest, NineSilentFramesSinceTheLastResetEndTheChordEvenWithSoundBetween)
{
    // Sound and gaps are whole numbers of hops, so a gap of n + 1 hops holds exactly n all-silent frames.
    constexpr double rate = 44100.0, hop = 2048.0;
    const auto chord = synthesise ({cMajor}, 44 * hop / rate, rate);
    const auto gap = [] (int frames) { return silence ((frames + 1) * hop / rate, rate); };

    // Five silent frames, more of the same chord, then four: nine in all end the chord, which is emitted.
    AnalysisEngine broken (true);
    feedLive (broken, chord + gap (5) + chord + gap (4), 512);
    EXPECT_EQ (namesOf (broken.takeResults()), "C maj");

    // Eight in all do not.
    AnalysisEngine notYet (true);
    feedLive (notYet, chord + gap (5) + chord + gap (3), 512);
    EXPECT_TRUE (notYet.takeResults().empty());

    // The silence reset also forgets the last emitted chord, so the same chord after silence comes again.
    AnalysisEngine again (true);
    feedLive (again, chord + gap (12) + chord + gap (12), 512);
    EXPECT_EQ (namesOf (again.takeResults()), "C maj, C maj");
}

// Sound that stops right after the first decision, then silence: the silence still emits the chord
// that one decision heard.
TEST (AnalysisEngineTest, AChordHeardForASingleDecisionBeforeSilenceIsEmitted)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    AnalysisEngine engine (true);
    engine.prepare (rate, blockSize);
    const auto chord = synthesise ({cMajor}, 4.0, rate);

    // A decision trims the chroma store to half, so the first drop of its count marks it.
    bool decided = false;
    for (size_t start = 0, previous = 0; !decided && start < chord.size(); start += blockSize)
    {
        const auto end = chord.begin() + (long) std::min (chord.size(), start + blockSize);
        feedLive (engine, std::vector<float> (chord.begin() + (long) start, end), blockSize);
        const auto stored = (size_t) engine.getNumStoredVectors();
        decided = stored < previous;
        previous = stored;
    }
    ASSERT_TRUE (decided);
    EXPECT_TRUE (engine.takeResults().empty());

    feedLive (engine, silence (1.0, rate), blockSize);
    EXPECT_EQ (namesOf (engine.takeResults()), "C maj");
}

TEST (AnalysisEngineTest, NothingAccumulatesWhileSoundContinues)
{
    // A minute of sound at 48 kHz: what the engine holds stays below one decision's worth of chroma and one
    // frame's worth of input.
    constexpr double rate = 48000.0;
    AnalysisEngine engine (true);
    engine.prepare (rate, 480);

    const auto minute = synthesise ({cMajor, aMinor, fMajor, g7}, 15.0, rate);

    for (size_t start = 0; start < minute.size(); start += 480)
    {
        engine.writeFromAudioThread (minute.data() + start, 480);

        while (engine.step())
        {
        }

        ASSERT_LT (engine.getNumStoredVectors(), ChordDecider::minVectors);
        ASSERT_LT (engine.getNumPendingSamples(), 4096 * 48000 / 44100 + 480);
    }
}

TEST (AnalysisEngineTest, AFullSampleQueueDropsWhatDoesNotFit)
{
    AnalysisEngine engine (true);
    const std::vector<float> tooMany (AnalysisEngine::sampleQueueSize + 1000, 0.1f);

    EXPECT_EQ (engine.writeFromAudioThread (tooMany.data(), (int) tooMany.size()), AnalysisEngine::sampleQueueSize);
    EXPECT_EQ (engine.writeFromAudioThread (tooMany.data(), 10), 0);

    // A step takes the whole queue in, so the audio thread finds room again.
    engine.step();
    EXPECT_EQ (engine.writeFromAudioThread (tooMany.data(), 10), 10);
}

TEST (AnalysisEngineTest, ABacklogLargerThanTheChainInputWaitsInTheSampleQueue)
{
    // Two full queues at 44.1 kHz, the second written while the first is still in the chain: every
    // sample is analysed, one frame per hop.
    AnalysisEngine engine (true);
    const std::vector<float> queueFull (AnalysisEngine::sampleQueueSize, 0.1f);

    ASSERT_EQ (engine.writeFromAudioThread (queueFull.data(), (int) queueFull.size()), AnalysisEngine::sampleQueueSize);
    auto frames = engine.step() ? 1 : 0;
    ASSERT_EQ (engine.writeFromAudioThread (queueFull.data(), (int) queueFull.size()), AnalysisEngine::sampleQueueSize);

    while (engine.step())
        ++frames;

    EXPECT_EQ (frames, 2 * AnalysisEngine::sampleQueueSize / 2048);
    EXPECT_EQ (engine.getNumPendingSamples(), 0);
}

TEST (AnalysisEngineTest, AnInactiveEngineAnalysesNothing)
{
    constexpr double rate = 44100.0;
    AnalysisEngine engine (true);
    engine.setActive (false);

    feedLive (engine, synthesise (progression, 2.0, rate) + silence (1.0, rate), 512);
    EXPECT_FALSE (engine.step());
    EXPECT_TRUE (engine.takeResults().empty());

    engine.setActive (true);
    feedLive (engine, synthesise (progression, 2.0, rate) + silence (1.0, rate), 512);
    EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
}

} // namespace
} // namespace Quorel::Core::Analysis
