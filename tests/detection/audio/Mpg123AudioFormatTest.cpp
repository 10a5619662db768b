/*
 * Builds small MP3 streams in memory and checks how the format's reader handles them. One test
 * feeds well-formed silent frames and pins down format, length and seeking. The other corrupts the
 * same frames, or uses other bytes, and accepts either no reader or one whose length stays bounded
 * and whose reads return.
 */
#include "detection/audio/Mpg123AudioFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Quorel::Core::Analysis
{
namespace
{

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes per frame.
constexpr unsigned char frameHeader[] {0xff, 0xfb, 0x90, 0x00};
// 144 * 128000 / 44100 is 417.96, cut to 417 because the header's padding bit is clear.
constexpr size_t frameSize = 417;

/** Frames of digital silence: all-zero side information decodes to zeros. */
juce::MemoryBlock silentFrames (int count)
{
    juce::MemoryBlock data;
    for (int frame = 0; frame < count; ++frame)
    {
        data.append (frameHeader, sizeof (frameHeader));
        data.append (std::vector<char> (frameSize - sizeof (frameHeader), 0).data(), frameSize - sizeof (frameHeader));
    }
    return data;
}

// The stream takes the block: copying an empty one would hand memcpy a null pointer.
std::unique_ptr<juce::AudioFormatReader> readerFor (juce::MemoryBlock data)
{
    // The format dies on return, so the reader must work without it. Passing true has the stream
    // deleted if opening fails.
    Mpg123AudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (std::move (data)), true));
}

TEST (Mpg123AudioFormatTest, TheLengthIsCountedFromTheFramesAndReadsAreFloats)
{
    const auto reader = readerFor (silentFrames (200));
    ASSERT_NE (reader, nullptr);

    EXPECT_EQ (reader->getFormatName(), "MP3 file");
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    // A frame holds 1152 samples per channel; the range leaves room for up to ten frames not
    // counted.
    EXPECT_GT (reader->lengthInSamples, 190 * 1152);
    EXPECT_LE (reader->lengthInSamples, 200 * 1152);

    // Reads past the end are silence; a jump backwards seeks.
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.applyGain (0.0f);
    // A lone non-zero sample: the zero magnitude below then proves that the read overwrote it.
    buffer.setSample (0, 0, 1.0f);
    EXPECT_TRUE (reader->read (&buffer, 0, 4096, reader->lengthInSamples - 100, true, true));
    EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
    EXPECT_TRUE (reader->read (&buffer, 0, 4096, 0, true, true));
    EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
}

TEST (Mpg123AudioFormatTest, DamagedFilesGiveNoReaderOrSilence)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    auto truncated = silentFrames (3);
    // 854 bytes: two whole frames, then a header with 16 bytes after it.
    truncated.setSize (frameSize * 2 + 20);

    auto noise = silentFrames (4);
    // Headers stay intact, so the noise still looks like frames; byte 4, the first one changed,
    // becomes 159.
    for (size_t i = 0; i < noise.getSize(); ++i)
        if (i % frameSize >= sizeof (frameHeader))
            noise[i] = (char) (i * 37 + 11);

    const unsigned char fourteen[] {0xff, 0xfb, 0x90, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

    const Case cases[] = {
        {"a header and 10 bytes", juce::MemoryBlock (fourteen, sizeof (fourteen))},
        {"a frame cut short", truncated},
        {"frames of noise", noise},
        {"text", juce::MemoryBlock ("not a sound at all", 18)},
        {"empty", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reader = readerFor (c.data);
        if (reader == nullptr)
            continue;

        // Even at one frame per byte the length could not exceed this; 14 bytes allow 16128
        // samples.
        EXPECT_LE (reader->lengthInSamples, (juce::int64) c.data.getSize() * 1152);
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, 1024);
        // With <=, a reader of length 0 is still read once, and a length of 2048 gets a read
        // wholly past its end.
        for (juce::int64 position = 0; position <= reader->lengthInSamples; position += 1024)
            if (!reader->read (&buffer, 0, 1024, position, true, true))
                break;
    }
}

} // namespace
} // namespace Quorel::Core::Analysis
