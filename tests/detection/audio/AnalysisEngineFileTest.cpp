#include "tests/detection/audio/EngineTestSignals.h"
#include "detection/audio/AnalysisEngine.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Analysis
{
namespace
{
using FileResult = AnalysisEngine::FileResult;
using Testing::namesOf;
using Testing::synthesise;
using Testing::SynthChord;
using Testing::writeAudioFile;

const std::vector<SynthChord> progression { { 0, { 0, 4, 7 } },
                                            { 9, { 0, 3, 7 } },
                                            { 5, { 0, 4, 7 } },
                                            { 7, { 0, 4, 7, 10 } } };
constexpr const char* progressionNames = "C maj, A min, F maj, G 7";

class AnalysisEngineFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // A name of its own: tests of this fixture run in parallel processes.
        folder = temporary.getChildFile ("engine-files-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeAudioFile (file, channels, rate)) << name;
        return file;
    }

    juce::File folder;
    AnalysisEngine engine { false };
};

TEST_F (AnalysisEngineFileTest, ReadsEachBasicFormat)
{
    constexpr double rate = 44100.0;
    const auto samples = synthesise (progression, 2.0, rate);

    for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg" })
    {
        SCOPED_TRACE (extension);
        const auto file = write (juce::String ("progression") + extension, { samples }, rate);

        EXPECT_EQ (engine.analyseFile (file), FileResult::finished);
        EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
    }
}

TEST_F (AnalysisEngineFileTest, ReadsMp3)
{
    // No encoder is at hand, so the file is digital silence written frame by frame: MPEG-1 layer III at
    // 128 kbit/s and 44.1 kHz, 417 bytes per frame, whose all-zero side information decodes to zeros.
    juce::MemoryBlock data;
    for (int frame = 0; frame < 200; ++frame)
    {
        const unsigned char header[] { 0xff, 0xfb, 0x90, 0x00 };
        data.append (header, sizeof (header));
        data.append (std::vector<char> (417 - sizeof (header), 0).data(), 417 - sizeof (header));
    }

    const auto file = folder.getChildFile ("silence.mp3");
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    EXPECT_EQ (engine.analyseFile (file), FileResult::finished);
    EXPECT_TRUE (engine.takeResults().empty());
}

TEST_F (AnalysisEngineFileTest, RatesBelowHalfTheAnalysisRateAndAboveIt)
{
    // At 8 and 16 kHz one block of 1,024 samples completes more than one frame.
    for (const auto rate : { 8000.0, 16000.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto name = "progression-" + juce::String ((int) rate) + ".wav";
        const auto file = write (name, { synthesise (progression, 2.0, rate) }, rate);

        EXPECT_EQ (engine.analyseFile (file), FileResult::finished);
        EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
    }
}

TEST_F (AnalysisEngineFileTest, AStereoFileIsAnalysedFromTheMeanOfItsChannels)
{
    constexpr double rate = 44100.0;
    const auto samples = synthesise (progression, 2.0, rate);
    auto inverted = samples;
    for (auto& sample : inverted)
        sample = -sample;

    // Opposite channels cancel out: nothing to hear. One silent channel halves the level: all there.
    EXPECT_EQ (engine.analyseFile (write ("cancelling.wav", { samples, inverted }, rate)), FileResult::finished);
    EXPECT_TRUE (engine.takeResults().empty());

    EXPECT_EQ (engine.analyseFile (write ("left.wav", { samples, std::vector<float> (samples.size()) }, rate)),
               FileResult::finished);
    EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);

    // Files of more than two channels are not analysed.
    EXPECT_EQ (engine.analyseFile (write ("three.wav", { samples, samples, samples }, rate)), FileResult::finished);
    EXPECT_TRUE (engine.takeResults().empty());
}

TEST_F (AnalysisEngineFileTest, FilesThatNoFormatReadsAreReported)
{
    const auto garbage = folder.getChildFile ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("this is not a sound"));

    EXPECT_EQ (engine.analyseFile (garbage), FileResult::unreadable);
    EXPECT_EQ (engine.analyseFile (folder.getChildFile ("missing.flac")), FileResult::unreadable);
    EXPECT_EQ (engine.analyseFile (folder), FileResult::unreadable);
    EXPECT_TRUE (engine.takeResults().empty());
}

TEST_F (AnalysisEngineFileTest, ReadingStopsAtTheNextBlockWhenAskedOrDeactivated)
{
    constexpr double rate = 44100.0;
    const auto file = write ("long.wav", { synthesise (progression, 2.0, rate) }, rate);

    int asked = 0;
    EXPECT_EQ (engine.analyseFile (file, [&asked] { return ++asked > 60; }), FileResult::stopped);
    EXPECT_EQ (asked, 61);

    // A stopped analysis leaves the chord it was confirming (C major, 1.4 s in) unwritten.
    EXPECT_TRUE (engine.takeResults().empty());

    // The analyser deactivates its engines before it stops their thread.
    asked = 0;
    EXPECT_EQ (engine.analyseFile (file,
                                   [&]
                                   {
                                       if (++asked == 50)
                                           engine.setActive (false);
                                       return false;
                                   }),
               FileResult::stopped);
    EXPECT_EQ (asked, 50);

    engine.setActive (true);
    EXPECT_EQ (engine.analyseFile (file, [] { return false; }), FileResult::finished);
    EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
}

} // namespace
} // namespace Quorel::Core::Analysis
