/*
 * Checks when the metronome clicks, which of its two clicks it plays, and how it prepares them for
 * a sample rate. Some tests run a real Transport, join the output into one long signal and compare
 * the clicks found there with the beats the transport reported. Others fill in a BlockPosition by
 * hand to reach one case directly, such as a click that crosses a block edge. The last test counts
 * allocations while processing.
 */
#include "playback/metronome/Metronome.h"

#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorel::Playback
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Onset
{
    int sample;
    bool accent;

    bool operator== (const Onset& other) const { return sample == other.sample && accent == other.accent; }
};

// GoogleTest prints an Onset through this operator when a comparison fails.
std::ostream& operator<< (std::ostream& stream, const Onset& onset)
{
    return stream << (onset.accent ? "accent @" : "normal @") << onset.sample;
}

// A click may begin with zero samples, so the first sound found in the output lies this far after
// the click's real start. A click that is silent throughout also gives 0.
int firstSoundingSample (const juce::AudioBuffer<float>& click)
{
    for (int i = 0; i < click.getNumSamples(); ++i)
        if (click.getSample (0, i) != 0.0f)
            return i;
    return 0;
}

/** Finds every click in channel 0: a sound after at least a millisecond of silence, told apart by
    comparing it with both prepared clicks. */
std::vector<Onset> findOnsets (const std::vector<float>& output, const Metronome& metronome)
{
    const auto& accent = *metronome.getClick (true);
    const auto& normal = *metronome.getClick (false);
    const int lead = firstSoundingSample (accent);
    EXPECT_EQ (lead, firstSoundingSample (normal));

    const auto distanceTo = [&output] (const juce::AudioBuffer<float>& click, int onset)
    {
        double distance = 0.0;
        for (int i = 0; i < 200 && onset + i < (int) output.size(); ++i)
            distance += std::abs (output[(size_t) (onset + i)] - click.getSample (0, i));
        return distance;
    };

    std::vector<Onset> onsets;
    // Starts above the threshold of 48 so that a click at the very first sample counts as an
    // onset.
    int silent = 1000;
    for (int i = 0; i < (int) output.size(); ++i)
    {
        if (output[(size_t) i] == 0.0f)
        {
            ++silent;
            continue;
        }
        // 48 samples are 1 ms at 48000 Hz. Shorter runs of zeros inside a click do not split it,
        // while the closest beats here, 12000 samples apart, leave far more silence between clicks
        // that last about 62 ms.
        if (silent >= 48)
        {
            const int onset = i - lead;
            onsets.push_back ({onset, distanceTo (accent, onset) < distanceTo (normal, onset)});
        }
        silent = 0;
    }
    return onsets;
}

/** A standalone transport at 120 bpm with a metronome; renders stereo blocks and keeps channel 0,
    and the beat crossings the transport reported, on one running sample clock. */
struct ClickRendering
{
    explicit ClickRendering (int mode, int numerator = 4, int denominator = 4)
    {
        transport.setSampleRate (rate);
        transport.setBpm (120.0f);
        transport.setTimeSignature (numerator, denominator, false);
        transport.processPendingCommands();
        metronome.setSampleRate (rate);
        metronome.setMode (mode);
    }

    void render (double seconds)
    {
        // Rounds down to whole blocks: 4.1 s is 196800 samples, or 384.375 blocks, so 384 are
        // rendered. That covers 196608 samples and the nine quarter-note beats from 0 to 192000.
        const int blocks = (int) (seconds * rate / blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            transport.processPendingCommands();
            const auto position = transport.processBlock (std::nullopt, blockSize, false);
            buffer.clear();
            metronome.process (buffer, blockSize, position);

            EXPECT_EQ (juce::FloatVectorOperations::findMaximum (buffer.getReadPointer (0), blockSize),
                       juce::FloatVectorOperations::findMaximum (buffer.getReadPointer (1), blockSize));
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            // The offset counts from the block's start, so clock may move on only after the beat
            // is stored.
            if (position.beat.has_value())
                beats.push_back (clock + position.beat->sampleOffset);
            countInBlocks += position.countingIn ? 1 : 0;
            clock += blockSize;
        }
    }

    Transport transport {true};
    Metronome metronome;
    std::vector<float> output;
    std::vector<int> beats;
    int clock = 0;
    int countInBlocks = 0;
};

TEST (MetronomeTest, EveryBeatModeClicksOnTheBeatsWithTheAccentOnEachBar)
{
    struct Case
    {
        int numerator, denominator;
        int beatSamples;
        int beatsPerBar;
    };
    // At 120 bpm a quarter note is 24000 samples; 6/8 counts eighth notes.
    constexpr Case cases[] = {{4, 4, 24000, 4}, {6, 8, 12000, 6}, {3, 4, 24000, 3}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << row.numerator << "/" << row.denominator);
        ClickRendering rendering (Metronome::everyBeat, row.numerator, row.denominator);
        rendering.transport.start (Transport::startOffset);
        rendering.render (4.1);

        const auto onsets = findOnsets (rendering.output, rendering.metronome);
        ASSERT_EQ (onsets.size(), rendering.beats.size());
        ASSERT_GE (onsets.size(), 8u);

        for (size_t i = 0; i < onsets.size(); ++i)
        {
            SCOPED_TRACE (i);
            // An exact match: the click has to start on the very sample the transport reported.
            // Just the spacing below allows one sample for rounding.
            EXPECT_EQ (onsets[i].sample, rendering.beats[i]);
            EXPECT_EQ (onsets[i].accent, i % (size_t) row.beatsPerBar == 0);
            if (i > 0)
            {
                EXPECT_NEAR (onsets[i].sample - onsets[i - 1].sample, row.beatSamples, 1);
            }
        }
    }
}

TEST (MetronomeTest, CountInModeClicksOnlyWhileCountingIn)
{
    ClickRendering rendering (Metronome::countInOnly);
    rendering.transport.setTransportPosition (4.0);
    rendering.transport.startWithCountIn();
    rendering.render (4.0);

    ASSERT_GT (rendering.countInBlocks, 0);
    const auto onsets = findOnsets (rendering.output, rendering.metronome);

    // The bar of count-in, and the downbeat that ends it inside the last counting block; then the
    // transport plays on in silence.
    ASSERT_EQ (onsets.size(), 5u);
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Beats 0 and 4 carry the accent: the first beat of the count-in and the downbeat that
        // ends it.
        EXPECT_EQ (onsets[i], (Onset {rendering.beats[i], i % 4 == 0}));
        EXPECT_NEAR (onsets[i].sample, 2 + (int) i * 24000, 1);
    }
    // The transport went on reporting beats after the fifth click, so the silence comes from the
    // mode and not from a stopped transport.
    EXPECT_GT (rendering.beats.size(), 7u);
    EXPECT_TRUE (rendering.transport.isPlaying());
}

TEST (MetronomeTest, TheGateFollowsTheMode)
{
    struct Case
    {
        int mode;
        bool playing, countingIn, clicks;
    };
    // A click needs a playing transport as well as a mode that allows it: everyBeat at any time,
    // countInOnly while counting in. The values 0 and 7 match neither mode and stay silent.
    constexpr Case cases[] = {
        {Metronome::countInOnly, true, false, false},
        {Metronome::countInOnly, true, true, true},
        {Metronome::everyBeat, true, false, true},
        {Metronome::everyBeat, false, false, false},
        {0, true, true, false},
        {7, true, true, false},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << row.mode << " playing " << row.playing);
        Metronome metronome;
        metronome.setSampleRate (44100.0);
        metronome.setMode (row.mode);

        Transport::BlockPosition block;
        block.isPlaying = row.playing;
        block.countingIn = row.countingIn;
        block.beat = Transport::BeatCrossing {10, 0.0};

        juce::AudioBuffer<float> buffer (1, blockSize);
        // JUCE does not clear the samples of a new AudioBuffer, so leftover values could pass for
        // a click.
        buffer.clear();
        metronome.process (buffer, blockSize, block);
        EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize) > 0.0f, row.clicks);
    }
}

TEST (MetronomeTest, AClickLateInABlockGoesOnInTheNext)
{
    Metronome metronome;
    metronome.setSampleRate (44100.0);
    metronome.setMode (Metronome::everyBeat);
    const auto& normal = *metronome.getClick (false);
    ASSERT_EQ (normal.getNumSamples(), 2756);

    Transport::BlockPosition block;
    block.isPlaying = true;
    block.beat = Transport::BeatCrossing {500, 1.0};

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    metronome.process (buffer, blockSize, block);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (buffer.getMagnitude (channel, 0, 500), 0.0f);
        // The block has room for 512 - 500 = 12 samples of the click, so the next block must go on
        // at click sample 12.
        for (int i = 500; i < blockSize; ++i)
            EXPECT_EQ (buffer.getSample (channel, i), normal.getSample (0, i - 500));
    }

    block.beat.reset();
    buffer.clear();
    metronome.process (buffer, blockSize, block);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_EQ (buffer.getSample (1, i), normal.getSample (0, i + 12));

    // A beat past the block's end starts nothing.
    block.beat = Transport::BeatCrossing {blockSize, 0.0};
    // After 12 + 512 samples, 2232 of the click's 2756 are left, a little over four blocks. Eight
    // blocks let it run out, so a sound in the block after them could come only from the beat at
    // offset 512.
    for (int i = 0; i < 8; ++i)
        metronome.process (buffer, blockSize, block);
    buffer.clear();
    metronome.process (buffer, blockSize, block);
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);
}

TEST (MetronomeTest, TheClicksAreResampledOnceToTheOutputRate)
{
    struct Case
    {
        double rate;
        int length;
    };
    // One metronome goes through the rates in turn, so each change must replace the earlier
    // clicks. The lengths follow the rate: 2756 x 96000 / 44100 is about 5999, and half of 2756 is
    // 1378.
    constexpr Case cases[] = {{44100.0, 2756}, {96000.0, 5999}, {22050.0, 1378}};

    Metronome metronome;
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.rate);
        metronome.setSampleRate (row.rate);
        for (const bool accent : {true, false})
        {
            const auto* click = metronome.getClick (accent);
            ASSERT_NE (click, nullptr);
            EXPECT_EQ (click->getNumChannels(), 1);
            EXPECT_EQ (click->getNumSamples(), row.length);
            // Peaks near -6.5 dBFS at every rate.
            EXPECT_NEAR (juce::Decibels::gainToDecibels (click->getMagnitude (0, 0, row.length)), -6.5, 0.5);
        }
    }

    // Both clicks peak at about the same level, so the accent is told apart by its RMS level,
    // measured here at the last rate, 22050 Hz.
    const auto energy = [&metronome] (bool accent)
    {
        const auto& click = *metronome.getClick (accent);
        return click.getRMSLevel (0, 0, click.getNumSamples());
    };
    EXPECT_GT (energy (true), energy (false));
}

TEST (MetronomeTest, ProcessingAllocatesNothing)
{
    ClickRendering rendering (Metronome::everyBeat);
    rendering.transport.start (Transport::startOffset);
    juce::AudioBuffer<float> buffer (2, blockSize);

    const Testing::ScopedAllocationCounter counter;
    // 200 blocks are 102400 samples, a little over four beats, so both the start of a click and
    // its continuation are counted. ClickRendering::render() is avoided because its output and
    // beats vectors grow.
    for (int block = 0; block < 200; ++block)
    {
        rendering.transport.processPendingCommands();
        const auto position = rendering.transport.processBlock (std::nullopt, blockSize, false);
        rendering.metronome.process (buffer, blockSize, position);
    }
    EXPECT_EQ (counter.getCount(), 0);
}

} // namespace
} // namespace Quorel::Playback
