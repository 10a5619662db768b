/*
 * Checks SampleRingBuffer first on one thread, for wrapping, overflow and discarding, and then
 * with one thread writing while another reads. The samples are rising numbers, so a lost, repeated
 * or swapped one shows up as a wrong value. Both write and read return how many samples they
 * really moved, and callers have to act on that count.
 */
#include "detection/analysis/SampleRingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
// ramp (7, 0.0f) gives 0 to 6. A temporary passed through data() lives until the write call has
// returned.
std::vector<float> ramp (int count, float first)
{
    std::vector<float> values ((size_t) count);
    std::iota (values.begin(), values.end(), first);
    return values;
}

TEST (SampleRingBufferTest, KeepsOrderAcrossTheWrapAndDropsWhatDoesNotFit)
{
    SampleRingBuffer buffer (10);
    std::vector<float> out (16, -1.0f);

    EXPECT_EQ (buffer.write (ramp (7, 0.0f).data(), 7), 7);
    EXPECT_EQ (buffer.read (out.data(), 5), 5);
    EXPECT_EQ (out[4], 4.0f);

    // 2 left, 8 of room: the write wraps and its last 4 samples are dropped.
    EXPECT_EQ (buffer.getFreeSpace(), 8);
    EXPECT_EQ (buffer.write (ramp (12, 7.0f).data(), 12), 8);
    // All 10 places are usable, so a full buffer must be told apart from an empty one without
    // giving up a slot.
    EXPECT_EQ (buffer.getNumReady(), 10);
    EXPECT_EQ (buffer.write (ramp (1, 99.0f).data(), 1), 0);

    EXPECT_EQ (buffer.read (out.data(), 16), 10);
    EXPECT_EQ (out, std::vector<float> ({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ (buffer.read (out.data(), 16), 0);
}

TEST (SampleRingBufferTest, DiscardAllEmptiesAndFreesTheWholeCapacity)
{
    SampleRingBuffer buffer (8);
    buffer.write (ramp (6, 0.0f).data(), 6);
    buffer.discardAll();

    EXPECT_EQ (buffer.getNumReady(), 0);
    EXPECT_EQ (buffer.write (ramp (8, 100.0f).data(), 8), 8);

    std::vector<float> out (8);
    ASSERT_EQ (buffer.read (out.data(), 8), 8);
    EXPECT_EQ (out.front(), 100.0f);
    EXPECT_EQ (out.back(), 107.0f);
}

TEST (SampleRingBufferTest, AProducerThreadAndAConsumerThreadSeeEverySampleOnceInOrder)
{
    // 1 << 20 is 1048576, below 2^24, so a float holds every sample's index exactly.
    constexpr int total = 1 << 20;
    SampleRingBuffer buffer (1000); // not a power of two, far smaller than the stream

    std::thread producer (
        [&buffer]
        {
            std::vector<float> block (97);
            int next = 0;

            while (next < total)
            {
                const auto count = std::min ((int) block.size(), total - next);
                std::iota (block.begin(), block.begin() + count, (float) next);
                int done = 0;

                while (done < count)
                {
                    // A nearly full buffer takes only part of the block; the rest is offered again
                    // from done onwards, so nothing is dropped here.
                    done += buffer.write (block.data() + done, count - done);
                    std::this_thread::yield();
                }

                next += count;
            }
        });

    std::vector<float> block (61);
    int expected = 0;
    bool inOrder = true;

    while (expected < total)
    {
        const auto count = buffer.read (block.data(), (int) block.size());

        for (int i = 0; i < count; ++i)
            inOrder = inOrder && block[(size_t) i] == (float) expected++;

        if (count == 0)
            std::this_thread::yield();
    }

    // Joining comes before the last check, and a std::thread destroyed while still joinable would
    // end the program.
    producer.join();
    EXPECT_TRUE (inOrder);
    EXPECT_EQ (buffer.getNumReady(), 0);
}

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
