#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/**
    A lock-free single-producer, single-consumer queue of float samples with a fixed capacity.

    The storage is allocated once, in the constructor. The producer (the audio thread) only copies into it:
    write never allocates, locks or waits, and drops whatever does not fit. read and discardAll belong to the
    one consumer thread.
*/
class SampleRingBuffer
{
public:
    explicit SampleRingBuffer (int capacity);

    int getCapacity() const noexcept { return (int) storage.size(); }

    /** Producer side. Copies as many of the samples as fit and returns how many that was. */
    int write (const float* samples, int count) noexcept;

    /** Consumer side. Moves up to maxCount of the oldest samples into destination; returns how many. */
    int read (float* destination, int maxCount) noexcept;

    /** Samples written and not yet read. Exact on the consumer side, approximate on the producer side. */
    int getNumReady() const noexcept;

    /** Room for the producer. Exact on the producer side, never more than the truth elsewhere. */
    int getFreeSpace() const noexcept;

    /** Consumer side. Drops every sample written so far. */
    void discardAll() noexcept;

private:
    std::vector<float> storage;

    // Running totals, never wrapped: their difference is the fill level. Kept on separate cache lines so
    // the two threads do not contend for one.
    alignas (64) std::atomic<std::uint64_t> written {0};
    alignas (64) std::atomic<std::uint64_t> consumed {0};
};

} // namespace Quorel::Core::Analysis::Dsp
