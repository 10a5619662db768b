#include "detection/audio/AnalysisEngine.h"
#include "tests/detection/audio/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

namespace Quorel::Core::Analysis
{
namespace
{
using FileResult = AnalysisEngine::FileResult;
using Testing::namesOf;
using Testing::SynthChord;
using Testing::synthesise;
using Testing::writeAudioFile;

const std::vector<SynthChord> progression {{0, {0, 4, 7}}, {9, {0, 3, 7}}, {5, {0, 4, 7}}, {7, {0, 4, 7, 10}}};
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

    juce::File write (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate,
                      int bits = 0)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeAudioFile (file, channels, rate, bits)) << name;
        return file;
    }

    /** analyseFile on a thread of its own, as the analyser runs it. A reader that never returns cannot be
        stopped, so a hang ends the test program. */
    FileResult analyseOrGiveUp (const juce::File& file)
    {
        auto analysis = std::async (std::launch::async, [this, &file] { return engine.analyseFile (file); });
        if (analysis.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << file.getFileName() << " was still being analysed after 10 s";
            std::fflush (stdout);
            std::abort();
        }
        return analysis.get();
    }

    juce::File folder;
    AnalysisEngine engine {false};
};

TEST_F (AnalysisEngineFileTest, ReadsEachBasicFormat)
{
    constexpr double rate = 44100.0;
    const auto samples = synthesise (progression, 2.0, rate);

    for (const auto* extension : {".wav", ".aiff", ".flac", ".ogg"})
    {
        SCOPED_TRACE (extension);
        const auto file = write (juce::String ("progression") + extension, {samples}, rate);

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
        const unsigned char header[] {0xff, 0xfb, 0x90, 0x00};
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
    for (const auto rate : {8000.0, 16000.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE (rate);
        const auto name = "progression-" + juce::String ((int) rate) + ".wav";
        const auto file = write (name, {synthesise (progression, 2.0, rate)}, rate);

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
    EXPECT_EQ (engine.analyseFile (write ("cancelling.wav", {samples, inverted}, rate)), FileResult::finished);
    EXPECT_TRUE (engine.takeResults().empty());

    EXPECT_EQ (engine.analyseFile (write ("left.wav", {samples, std::vector<float> (samples.size())}, rate)),
               FileResult::finished);
    EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);

    // Files of more than two channels are not analysed.
    EXPECT_EQ (engine.analyseFile (write ("three.wav", {samples, samples, samples}, rate)), FileResult::finished);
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
    const auto file = write ("long.wav", {synthesise (progression, 2.0, rate)}, rate);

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

/** A RIFF or AIFF file byte by byte, so that a test can make any chunk lie about its size. */
struct ChunkFile
{
    explicit ChunkFile (bool riffFile) : riff (riffFile) {}

    ChunkFile& chunk (const char* id, std::uint32_t claimedSize, const juce::MemoryBlock& data = {})
    {
        juce::MemoryOutputStream out (body, true);
        out.write (id, 4);
        riff ? out.writeInt ((int) claimedSize) : out.writeIntBigEndian ((int) claimedSize);
        out << data;
        return *this;
    }

    /** A format chunk for 16-bit mono at 44.1 kHz. */
    ChunkFile& format()
    {
        juce::MemoryOutputStream fmt;
        if (riff)
        {
            fmt.writeShort (1);
            fmt.writeShort (1);
            fmt.writeInt (44100);
            fmt.writeInt (88200);
            fmt.writeShort (2);
            fmt.writeShort (16);
            return chunk ("fmt ", 16, fmt.getMemoryBlock());
        }

        // COMM: channels, frames, bits, then the rate as an 80-bit float (44,100 Hz).
        fmt.writeShortBigEndian (1);
        fmt.writeIntBigEndian (0);
        fmt.writeShortBigEndian (16);
        for (const int byte : {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0})
            fmt.writeByte ((char) byte);
        return chunk ("COMM", 18, fmt.getMemoryBlock());
    }

    juce::File writeTo (const juce::File& file) const
    {
        juce::MemoryOutputStream whole;
        whole.write (riff ? "RIFF" : "FORM", 4);
        const auto size = (int) body.getSize() + 4;
        riff ? whole.writeInt (size) : whole.writeIntBigEndian (size);
        whole.write (riff ? "WAVE" : "AIFF", 4);
        whole << body;
        EXPECT_TRUE (file.replaceWithData (whole.getData(), whole.getDataSize()));
        return file;
    }

    bool riff;
    juce::MemoryBlock body;
};

juce::MemoryBlock zeros (size_t size) { return juce::MemoryBlock (size, true); }

TEST_F (AnalysisEngineFileTest, AFileClaimingHoursOfSoundIsReadOnlyAsFarAsItsBytesGo)
{
    // 52 bytes whose sound chunk claims about 4 GB: 74 hours of 16-bit mono at 44.1 kHz. The framework's
    // readers take the claim as the length.
    const auto wav = ChunkFile (true).format().chunk ("data", 0xfffffff0u, zeros (8));
    const auto aiff = ChunkFile (false).format().chunk ("SSND", 0xfffffff0u, zeros (16));

    for (const auto* file : {&wav, &aiff})
    {
        SCOPED_TRACE (file->riff ? "wav" : "aiff");
        const auto written = file->writeTo (folder.getChildFile (file->riff ? "claim.wav" : "claim.aiff"));

        int blocks = 0;
        EXPECT_EQ (engine.analyseFile (written, [&blocks] { return ++blocks > 100; }), FileResult::finished);
        EXPECT_LE (blocks, 2);
        EXPECT_TRUE (engine.takeResults().empty());
    }
}

TEST_F (AnalysisEngineFileTest, AFlacClaimingDaysEndsWhereItsSoundEnds)
{
    // One second of a chord, its stream-info block then made to claim three days: the file's size
    // alone would let that be read as hours of silence.
    constexpr double rate = 44100.0;
    const auto file = write ("days.flac", {synthesise ({{0, {0, 4, 7}}}, 1.0, rate)}, rate);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 26u);
    constexpr std::uint64_t threeDays = 3ull * 24 * 3600 * 44100;
    auto* field = static_cast<std::uint8_t*> (bytes.getData()) + 21;
    field[0] = (std::uint8_t) ((field[0] & 0xf0) | (threeDays >> 32));
    for (int i = 1; i <= 4; ++i)
        field[i] = (std::uint8_t) (threeDays >> (32 - 8 * i));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    int blocks = 0;
    EXPECT_EQ (engine.analyseFile (file, [&blocks] { return ++blocks > 5000; }), FileResult::finished);
    EXPECT_LT (blocks,
               (int) ((1.0 + AnalysisEngine::trailingSilenceSeconds + 1.0) * rate / AnalysisEngine::fileBlockSize));
    EXPECT_EQ (namesOf (engine.takeResults()), "C maj");
}

TEST_F (AnalysisEngineFileTest, ALowRateFileIsAnalysedForNoMoreThanItsBytesHoldAtTheAnalysisRate)
{
    // Hours of sound at 173 Hz in a kilobyte or so: converted to the analysis rate, every sample of it
    // counts 255 times.
    constexpr int rate = 173;
    for (const auto numFrames : {100, 1000})
    {
        SCOPED_TRACE (numFrames);
        const auto bytes = Testing::constantFlac (rate, numFrames);
        const auto file = folder.getChildFile ("constant.flac");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto reader = AnalysisEngine::createReaderFor (file);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, numFrames * 65535);
        ASSERT_EQ (reader->sampleRate, rate);

        const auto maxSamples = (double) bytes.getSize() * (double) AnalysisEngine::maxAnalysisSamplesPerByte;
        const auto maxFrames = (juce::int64) (maxSamples * rate / Dsp::AnalysisFrameSource::analysisSampleRate);
        EXPECT_EQ (AnalysisEngine::playableLength (*reader), maxFrames);

        juce::int64 blocks = 0;
        EXPECT_EQ (engine.analyseFile (file, [&blocks] { return ++blocks > 100; }), FileResult::finished);
        EXPECT_LE (blocks * AnalysisEngine::fileBlockSize, maxFrames + 2 * AnalysisEngine::fileBlockSize);
    }
}

TEST_F (AnalysisEngineFileTest, ChunksClaimingMoreThanTheFileHoldsAreRefusedBeforeAnyReaderSeesThem)
{
    juce::MemoryOutputStream label;
    label.write ("labl", 4);
    label.writeInt (0x7ffffff0);
    label.writeInt (1);
    juce::MemoryOutputStream list;
    list.write ("adtl", 4);
    list << label.getMemoryBlock();

    struct Case
    {
        const char* name;
        ChunkFile file;
    };

    // The framework's readers allocate each of these at the size claimed.
    Case cases[] = {
        {"bext", ChunkFile (true)},      {"cue ", ChunkFile (true)},  {"smpl", ChunkFile (true)},
        {"LIST item", ChunkFile (true)}, {"INST", ChunkFile (false)},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.file.format();
        if (juce::String (c.name) == "LIST item")
            c.file.chunk ("LIST", (std::uint32_t) list.getDataSize(), list.getMemoryBlock());
        else
            c.file.chunk (c.name, 0xf0000000u, zeros (4));
        c.file.chunk (c.file.riff ? "data" : "SSND", 16, zeros (16));

        const auto written = c.file.writeTo (folder.getChildFile (c.file.riff ? "lying.wav" : "lying.aiff"));
        EXPECT_EQ (engine.analyseFile (written), FileResult::unreadable);
    }
}

TEST_F (AnalysisEngineFileTest, AHeaderWithNoSampleSizeIsNotAnalysed)
{
    // An AIFF file whose common chunk gives a sample size of 0 bits: the framework's reader then
    // divides by a frame of no bytes.
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, "Rk9STQAAADZBSUZGQ09NTQAAABIAAQAAIAAAAEAOrEQAAAAAAAAALAAAAAAAA"
                                                         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAoAAAAAAAAAAFNTTkQAAA=="));
    const auto file = folder.getChildFile ("no-sample-size.aiff");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

    EXPECT_EQ (engine.analyseFile (file), FileResult::unreadable);
    EXPECT_EQ (AnalysisEngine::createReaderFor (file), nullptr);
}

/** An AIFF common chunk: channels, frames, bits, the rate as an 80-bit float (44,100 Hz), and the
    compression type when one is given. */
juce::MemoryBlock aiffCommon (int channels, std::uint32_t frames, int bits, const char* compression = nullptr)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bits);
    for (const int byte : {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0})
        out.writeByte ((char) byte);
    if (compression != nullptr)
        out.write (compression, 4);
    return out.getMemoryBlock();
}

/** A WAV format chunk at 44.1 kHz: the format tag (1 integers, 3 floats), channels, bytes a second, bytes
    a frame and bits a sample. */
juce::MemoryBlock wavFormat (int tag, int channels, int bytesPerSecond, int blockAlign, int bits)
{
    juce::MemoryOutputStream out;
    out.writeShort ((short) tag);
    out.writeShort ((short) channels);
    out.writeInt (44100);
    out.writeInt (bytesPerSecond);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    return out.getMemoryBlock();
}

juce::MemoryBlock join (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
{
    auto joined = first;
    joined.append (second.getData(), second.getSize());
    return joined;
}

constexpr std::uint32_t sevenMillion = 7102818;
constexpr std::uint32_t hugeClaim = 0xfffffff0u;
constexpr auto refused = FileResult::unreadable;
constexpr auto analysed = FileResult::finished;

/** A few hundred bytes of sound. */
juce::MemoryBlock headerTestSound() { return zeros (256); }

/** An AIFF file of a common chunk and a sound chunk at offset 0 claiming soundClaim bytes. */
ChunkFile aiffFile (const juce::MemoryBlock& common, std::uint32_t soundClaim = hugeClaim)
{
    return ChunkFile (false)
        .chunk ("COMM", (std::uint32_t) common.getSize(), common)
        .chunk ("SSND", soundClaim, join (zeros (8), headerTestSound()));
}

/** A WAV file of a format chunk and a sound chunk claiming soundClaim bytes. */
ChunkFile wavFile (const juce::MemoryBlock& format, std::uint32_t soundClaim = hugeClaim)
{
    return ChunkFile (true)
        .chunk ("fmt ", (std::uint32_t) format.getSize(), format)
        .chunk ("data", soundClaim, headerTestSound());
}

/** An AIFF file with a chunk counting items before the sound chunk; a count of -1 leaves the count out. */
ChunkFile aiffWithCounted (const char* id, int count, int itemBytes)
{
    juce::MemoryOutputStream items;
    if (count >= 0)
        items.writeShortBigEndian ((short) count);
    items << zeros ((size_t) itemBytes);
    return ChunkFile (false)
        .chunk ("COMM", 18, aiffCommon (1, 128, 16))
        .chunk (id, (std::uint32_t) items.getDataSize(), items.getMemoryBlock())
        .chunk ("SSND", hugeClaim, join (zeros (8), headerTestSound()));
}

struct HeaderRow
{
    const char* name;
    ChunkFile file;
    FileResult expected;
};

std::vector<HeaderRow> aiffHeaderRows()
{
    juce::MemoryOutputStream farOffset;
    farOffset.writeIntBigEndian (0x7ffffff0);
    farOffset.writeIntBigEndian (0);

    return {
        // The framework's reader moves on by whole frames of its 5,760-byte buffer: none fits.
        {"aiff, 2 channels of 27,672 bits claiming 7,102,818 frames", aiffFile (aiffCommon (2, sevenMillion, 27672)),
         refused},
        {"aiff, 2 channels of 27,672 bits with no sound chunk",
         ChunkFile (false).chunk ("COMM", 18, aiffCommon (2, sevenMillion, 27672)), refused},
        {"aiff, 1 channel of 46,096 bits", aiffFile (aiffCommon (1, sevenMillion, 46096)), refused},
        // Sizes it does not decode give whatever the buffer held.
        {"aiff, 12-bit samples", aiffFile (aiffCommon (2, sevenMillion, 12)), refused},
        {"aiff, 64-bit samples", aiffFile (aiffCommon (1, sevenMillion, 64)), refused},
        {"aiff, 16-bit floats", aiffFile (aiffCommon (1, sevenMillion, 16, "fl32")), refused},
        {"aiff, 16-bit stereo claiming 7,102,818 frames", aiffFile (aiffCommon (2, sevenMillion, 16)), analysed},
        {"aiff, a sound chunk claiming less than it holds", aiffFile (aiffCommon (2, sevenMillion, 16), 40), analysed},
        {"aiff, sound starting past the end",
         ChunkFile (false)
             .chunk ("COMM", 18, aiffCommon (2, sevenMillion, 16))
             .chunk ("SSND", hugeClaim, join (farOffset.getMemoryBlock(), headerTestSound())),
         analysed},
        // The reader reads as many markers and comments as counted: 65,535 take seconds.
        {"aiff, 65,535 markers in 6 bytes", aiffWithCounted ("MARK", 65535, 6), refused},
        {"aiff, 65,535 comments in 6 bytes", aiffWithCounted ("COMT", 65535, 6), refused},
        {"aiff, a marker chunk with no count", aiffWithCounted ("MARK", -1, 0), refused},
        // Every item takes at least 8 bytes: fewer bytes a marker or comment would let these pass.
        {"aiff, 2 markers in 8 bytes", aiffWithCounted ("MARK", 2, 6), refused},
        {"aiff, 8 markers in 56 bytes", aiffWithCounted ("MARK", 8, 54), refused},
        {"aiff, 2 comments in 8 bytes", aiffWithCounted ("COMT", 2, 6), refused},
        {"aiff, 8 comments in 56 bytes", aiffWithCounted ("COMT", 8, 54), refused},
        {"aiff, one marker", aiffWithCounted ("MARK", 1, 8), analysed},
        {"aiff, 8 markers in 66 bytes", aiffWithCounted ("MARK", 8, 64), analysed},
        {"aiff, 8-bit", aiffFile (aiffCommon (1, 256, 8), 264), analysed},
        {"aiff, 24-bit little-endian", aiffFile (aiffCommon (2, 40, 24, "sowt"), 248), analysed},
        {"aiff, 32-bit floats", aiffFile (aiffCommon (2, 32, 32, "fl32"), 264), analysed},
    };
}

std::vector<HeaderRow> wavHeaderRows()
{
    return {
        // The WAV reader takes a size above 64 bits from the byte rate.
        {"wav, 27,672 bits a sample and a byte rate to match", wavFile (wavFormat (1, 2, 44100 * 6918, 6918, 27672)),
         refused},
        {"wav, 27,672 bits a sample and 4 bytes a frame by the byte rate",
         wavFile (wavFormat (1, 2, 44100 * 4, 4, 27672)), analysed},
        {"wav, 12-bit samples", wavFile (wavFormat (1, 2, 44100 * 3, 3, 12)), refused},
        {"wav, 40-bit samples", wavFile (wavFormat (1, 1, 44100 * 5, 5, 40)), refused},
        {"wav, 16-bit floats", wavFile (wavFormat (3, 1, 44100 * 2, 2, 16)), refused},
        {"wav, 64-bit floats", wavFile (wavFormat (3, 1, 44100 * 8, 8, 64)), refused},
        {"wav, an extensible format chunk cut short", wavFile (wavFormat (0xfffe, 2, 44100 * 4, 4, 16)), refused},
        {"wav, 16-bit stereo claiming 74 hours", wavFile (wavFormat (1, 2, 44100 * 4, 4, 16)), analysed},
        {"wav, a sound chunk claiming less than it holds", wavFile (wavFormat (1, 2, 44100 * 4, 4, 16), 40), analysed},
        {"wav, a format chunk claiming less than it holds",
         ChunkFile (true).chunk ("fmt ", 8, wavFormat (1, 2, 44100 * 4, 4, 16)).chunk ("data", 256, headerTestSound()),
         refused},
        {"wav, 8-bit", wavFile (wavFormat (1, 1, 44100, 1, 8), 256), analysed},
        {"wav, 32-bit floats", wavFile (wavFormat (3, 2, 44100 * 8, 8, 32), 256), analysed},
    };
}

TEST_F (AnalysisEngineFileTest, HeadersThatLieAboutTheirSoundEndPromptly)
{
    // A few hundred bytes each. Sizes no reader decodes are refused before any analysis, as is a file
    // no reader takes; the rest is read only as far as its bytes go.
    auto rows = aiffHeaderRows();
    for (auto& row : wavHeaderRows())
        rows.push_back (std::move (row));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = row.file.writeTo (folder.getChildFile (row.file.riff ? "header.wav" : "header.aiff"));
        ASSERT_LT (file.getSize(), 400);

        EXPECT_EQ (analyseOrGiveUp (file), row.expected);
        EXPECT_EQ (AnalysisEngine::createReaderFor (file) == nullptr, row.expected == refused);
        EXPECT_TRUE (engine.takeResults().empty());
    }
}

juce::MemoryBlock bytesOf (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock joined;
    for (const auto& part : parts)
        joined.append (part.getData(), part.getSize());
    return joined;
}

juce::MemoryBlock text (const char* bytes) { return juce::MemoryBlock (bytes, std::strlen (bytes)); }

juce::MemoryBlock littleEndian (std::initializer_list<int> values, int bytesEach)
{
    juce::MemoryOutputStream out;
    for (const auto value : values)
        bytesEach == 2 ? out.writeShort ((short) value) : out.writeInt (value);
    return out.getMemoryBlock();
}

/** A RIFF item (of a LIST chunk): its id, its size and its data, padded to an even size. */
juce::MemoryBlock riffItem (const char* id, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) data.getSize());
    out << data;
    if (data.getSize() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

/** A broadcast extension chunk whose description ends in a cut sequence and whose coding history is one. */
juce::MemoryBlock bextWithCutText()
{
    auto fields = zeros (602);
    static_cast<char*> (fields.getData())[255] = (char) 0xe2;
    return bytesOf ({fields, text ("\xe2\x82")});
}

struct TextChunkRow
{
    const char* name;
    bool riff;
    const char* id;
    juce::MemoryBlock data;
};

std::vector<TextChunkRow> textChunkRows()
{
    const auto label = [] (const char* id, const char* bytes) {
        return bytesOf ({text ("adtl"), riffItem (id, bytesOf ({littleEndian ({1}, 4), text (bytes)}))});
    };
    const auto regionText = [] (const char* bytes)
    {
        return bytesOf ({text ("adtl"), riffItem ("ltxt", bytesOf ({littleEndian ({1, 16, 0}, 4),
                                                                    littleEndian ({0, 0, 0, 0}, 2), text (bytes)}))});
    };
    const auto bigEndianShort = [] (int value)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) value);
        return out.getMemoryBlock();
    };

    return {
        {"wav, axml ending in a cut sequence", true, "axml", text ("<a>\xe2")},
        {"wav, iXML ending in a cut sequence", true, "iXML", text ("<BWFXML>\xf0\x9f")},
        {"wav, axml with a byte that is never UTF-8", true, "axml", text ("<a>\xff</a>")},
        {"wav, iXML with a lone continuation byte", true, "iXML", text ("<BWFXML>\x80</BWFXML>")},
        {"wav, bext text fields ending in cut sequences", true, "bext", bextWithCutText()},
        {"wav, LIST INFO ending in a cut sequence", true, "LIST",
         bytesOf ({text ("INFO"), riffItem ("INAM", text ("name\xe2"))})},
        {"wav, a cue label ending in a cut sequence", true, "LIST", label ("labl", "\xe2\x82")},
        {"wav, a cue note with a byte that is never UTF-8", true, "LIST", label ("note", "\xfe")},
        {"wav, a cue region's text ending in a cut sequence", true, "LIST", regionText ("\xf0")},
        {"wav, a Tracktion loop ending in a cut sequence", true, "Trkn", text ("<LOOPINFO>\xe2")},
        {"aiff, a marker name that is a cut sequence", false, "MARK",
         bytesOf ({bigEndianShort (1), bigEndianShort (1), zeros (4), text ("\x01\xe2")})},
        {"aiff, a comment ending in a cut sequence", false, "COMT",
         bytesOf ({bigEndianShort (1), zeros (6), bigEndianShort (2), text ("a\xe2")})},
        {"aiff, a category tag ending in a cut sequence", false, "cate", bytesOf ({zeros (4), text ("Abc\xe2")})},
    };
}

TEST_F (AnalysisEngineFileTest, TextInsideTheFileNeverReachesTheReaders)
{
    // The framework's readers make strings of metadata text without checking that it is UTF-8, and
    // their XML parser reads a cut sequence past the end of its block (seen under AddressSanitizer).
    // The sound is read all the same, and the reader is left no metadata to read.
    for (const auto& row : textChunkRows())
    {
        SCOPED_TRACE (row.name);
        auto file =
            row.riff ? ChunkFile (true).format() : ChunkFile (false).chunk ("COMM", 18, aiffCommon (1, 128, 16));
        file.chunk (row.id, (std::uint32_t) row.data.getSize(), row.data);
        if (row.data.getSize() % 2 != 0)
            file.body.append ("", 1);
        if (row.riff)
            file.chunk ("data", 256, headerTestSound());
        else
            file.chunk ("SSND", 264, join (zeros (8), headerTestSound()));

        const auto written = file.writeTo (folder.getChildFile (row.riff ? "text.wav" : "text.aiff"));

        const auto reader = AnalysisEngine::createReaderFor (written);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 128);
        EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty()) << reader->metadataValues.getDescription();
        EXPECT_EQ (analyseOrGiveUp (written), analysed);
    }
}

TEST_F (AnalysisEngineFileTest, AnRf64FileIsWalkedByTheSoundSizeOfItsSizeChunk)
{
    // The WAV reader moves past the sound by the 64-bit size of the ds64 chunk, not by the data chunk's
    // own claim, so the chunks after it are read too: a text chunk and one claiming 2 GB.
    juce::MemoryOutputStream sizes;
    sizes.writeInt64 (0);
    sizes.writeInt64 (256);
    sizes.writeInt64 (128);
    sizes.writeInt (0);

    for (const auto* after : {"LIST", "bext"})
    {
        SCOPED_TRACE (after);
        ChunkFile file (true);
        file.chunk ("ds64", 28, sizes.getMemoryBlock()).format().chunk ("data", 0xffffffffu, headerTestSound());
        if (juce::String (after) == "LIST")
            file.chunk ("LIST", 18, bytesOf ({text ("INFO"), riffItem ("INAM", text ("name\xe2"))}));
        else
            file.chunk ("bext", 0x7ffffff0u, zeros (4));

        // The RIFF size of the ds64 chunk: the reader reads no chunk past it.
        const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint64) file.body.getSize() + 4);
        std::memcpy (static_cast<char*> (file.body.getData()) + 8, &riffSize, 8);

        juce::MemoryOutputStream whole;
        whole.write ("RF64", 4);
        whole.writeInt (-1);
        whole.write ("WAVE", 4);
        whole << file.body;
        const auto written = folder.getChildFile ("sizes.wav");
        ASSERT_TRUE (written.replaceWithData (whole.getData(), whole.getDataSize()));

        const auto reader = AnalysisEngine::createReaderFor (written);
        if (juce::String (after) == "bext")
        {
            EXPECT_EQ (reader, nullptr);
            continue;
        }

        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 128);
        EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty()) << reader->metadataValues.getDescription();
    }
}

TEST_F (AnalysisEngineFileTest, EverySampleSizeTheWritersMakeIsAnalysed)
{
    constexpr double rate = 44100.0;
    const auto samples = synthesise (progression, 2.0, rate);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    const std::vector<juce::AudioFormat*> formats {&wav, &aiff};

    for (auto* format : formats)
        for (const auto bits : format->getPossibleBitDepths())
        {
            SCOPED_TRACE (format->getFormatName() + ", " + juce::String (bits) + " bits");
            const auto name = "progression" + format->getFileExtensions()[0];
            const auto file = write (name, {samples, samples}, rate, bits);

            EXPECT_EQ (engine.analyseFile (file), FileResult::finished);
            EXPECT_EQ (namesOf (engine.takeResults()), progressionNames);
        }
}

TEST_F (AnalysisEngineFileTest, ARecordingCutShortIsAnalysedAsFarAsItGoes)
{
    constexpr double rate = 44100.0;
    const auto file = write ("cut.wav", {synthesise (progression, 2.0, rate)}, rate);

    // Half the file: its sound chunk still claims all of it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes.setSize (bytes.getSize() / 2);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    EXPECT_EQ (engine.analyseFile (file), FileResult::finished);
    EXPECT_TRUE (namesOf (engine.takeResults()).startsWith ("C maj, A min"));
}

TEST_F (AnalysisEngineFileTest, AShortChordFollowedBySilenceIsStillEmitted)
{
    constexpr double rate = 44100.0;
    auto samples = synthesise ({{0, {0, 4, 7}}}, 0.5, rate);
    samples.resize (samples.size() + (size_t) (2.0 * rate), 0.0f);

    EXPECT_EQ (engine.analyseFile (write ("short.wav", {samples}, rate)), FileResult::finished);
    EXPECT_EQ (namesOf (engine.takeResults()), "C maj");

    AnalysisEngine live {true};
    live.prepare (rate, 512);
    Testing::feedLive (live, samples, 512);
    EXPECT_EQ (namesOf (live.takeResults()), "C maj");
}

} // namespace
} // namespace Quorel::Core::Analysis
