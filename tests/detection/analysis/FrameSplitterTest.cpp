/*
 * Checks how FrameSplitter cuts a stream into overlapping frames, each centred on a multiple of
 * the hop size, with zeros before the stream's start. The caller pushes samples, and push may take
 * fewer than offered because it stops when a frame is complete. The frame must then be read and
 * released with advance before more input is accepted. The cut helper runs this loop, and the last
 * test checks the single steps and reset.
 */
#include "detection/analysis/FrameSplitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
/** Pushes 1, 2, 3, ... (sample n of the stream holds n + 1, so the zero padding stays recognisable) in
    pieces of chunkSize and collects every complete frame. */
std::vector<std::vector<float>> cut (FrameSplitter& splitter, int numSamples, int chunkSize)
{
    std::vector<std::vector<float>> frames;
    std::vector<float> chunk;
    int next = 0;

    while (next < numSamples)
    {
        chunk.clear();

        // The increment comes before the cast, so the first sample is 1 and zero is left to the
        // padding.
        for (int i = 0; i < chunkSize && next < numSamples; ++i)
            chunk.push_back ((float) ++next);

        size_t used = 0;

        while (used < chunk.size())
        {
            // The rest of the chunk is offered again after the frame is released. Without advance,
            // push would keep returning 0 and this loop would not end.
            used += (size_t) splitter.push (chunk.data() + used, (int) (chunk.size() - used));

            if (splitter.isFrameReady())
            {
                // Copied before advance, which moves the splitter on to the next frame.
                frames.emplace_back (splitter.getFrame(), splitter.getFrame() + splitter.getFrameSize());
                splitter.advance();
            }
        }
    }

    return frames;
}

struct SplitCase
{
    int frameSize;
    int hopSize;
    int numSamples;
    int chunkSize;
    // For size 8, hop 3 and 20 samples, frame k needs 3k + 4 samples, so k = 0 to 5 fit and 6 come
    // out.
    int expectedFrames;
};

class FrameSplitterCaseTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (FrameSplitterCaseTest, FramesAreCentredOnHopMultiplesAndOnlyCompleteOnesComeOut)
{
    const auto c = GetParam();
    FrameSplitter splitter (c.frameSize, c.hopSize);
    const auto frames = cut (splitter, c.numSamples, c.chunkSize);

    ASSERT_EQ ((int) frames.size(), c.expectedFrames);

    for (size_t k = 0; k < frames.size(); ++k)
    {
        SCOPED_TRACE (k);
        // The division rounds down, so a frame of 7 starts with 3 zeros and needs 4 samples.
        const auto start = (int) k * c.hopSize - c.frameSize / 2;

        for (int i = 0; i < c.frameSize; ++i)
        {
            const auto streamIndex = start + i;
            const auto expected = streamIndex < 0 ? 0.0f : (float) (streamIndex + 1);
            // Stops at the first wrong sample, as one shift would otherwise report thousands.
            ASSERT_EQ (frames[k][(size_t) i], expected) << "at " << i;
        }
    }
}

// Frame k needs k * hop + frameSize - frameSize / 2 samples, so 4096/2048 gives floor (n / 2048) frames.
INSTANTIATE_TEST_SUITE_P (
    Cases, FrameSplitterCaseTest,
    ::testing::Values (SplitCase {4096, 2048, 2047, 1024, 0}, SplitCase {4096, 2048, 2048, 1024, 1},
                       SplitCase {4096, 2048, 10239, 1024, 4}, SplitCase {4096, 2048, 10240, 333, 5},
                       SplitCase {4096, 2048, 44100, 4096, 21}, SplitCase {4096, 2048, 20000, 1, 9},
                       SplitCase {8, 3, 20, 5, 6}, SplitCase {7, 7, 30, 4, 4}));

TEST (FrameSplitterTest, HoldsBackInputWhileAFrameWaitsAndResetRestartsTheStream)
{
    FrameSplitter splitter (4, 2);
    const std::vector<float> samples {1, 2, 3, 4, 5};

    // Two zeros stand before the stream, so two samples complete the frame of four and the other
    // three are left to the caller.
    EXPECT_EQ (splitter.push (samples.data(), 5), 2);
    ASSERT_TRUE (splitter.isFrameReady());
    EXPECT_EQ (std::vector<float> (splitter.getFrame(), splitter.getFrame() + 4), std::vector<float> ({0, 0, 1, 2}));
    EXPECT_EQ (splitter.push (samples.data() + 2, 3), 0);

    splitter.reset();
    EXPECT_FALSE (splitter.isFrameReady());
    splitter.advance(); // nothing to move past
    // Taking two samples again shows that reset restored the padding and that advance without a
    // ready frame changed nothing.
    EXPECT_EQ (splitter.push (samples.data() + 2, 3), 2);
    EXPECT_EQ (std::vector<float> (splitter.getFrame(), splitter.getFrame() + 4), std::vector<float> ({0, 0, 3, 4}));
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
