/*
 * Hands samples from one thread to another through two running totals: write alone advances
 * written, while read and discardAll alone advance consumed. Each side publishes its total with a
 * release store, which the other side's acquire load pairs with.
 */
#include "detection/analysis/SampleRingBuffer.h"

#include <algorithm>
#include <cstring>

namespace Quorel::Core::Analysis::Dsp
{
// At least one element, so that the modulo by the capacity never divides by zero.
SampleRingBuffer::SampleRingBuffer (int capacity) : storage ((size_t) std::max (1, capacity), 0.0f) {}

int SampleRingBuffer::write (const float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return 0;

    // Relaxed is enough here, since this thread is the only one that stores written.
    const auto head = written.load (std::memory_order_relaxed);
    const auto tail = consumed.load (std::memory_order_acquire);
    const auto capacity = (std::uint64_t) storage.size();
    const auto toWrite = (size_t) std::min<std::uint64_t> ((std::uint64_t) count, capacity - (head - tail));

    if (toWrite == 0)
        return 0;

    const auto start = (size_t) (head % capacity);
    // The copy splits at the end of the storage: with capacity 8, head 14 and 3 samples, two go to
    // index 6 and one to index 0.
    const auto first = std::min (toWrite, storage.size() - start);
    std::memcpy (storage.data() + start, samples, first * sizeof (float));
    std::memcpy (storage.data(), samples + first, (toWrite - first) * sizeof (float));

    // Stored after the copies, so the consumer never sees a count that covers samples still being
    // written.
    written.store (head + toWrite, std::memory_order_release);
    return (int) toWrite;
}

int SampleRingBuffer::read (float* destination, int maxCount) noexcept
{
    if (destination == nullptr || maxCount <= 0)
        return 0;

    const auto tail = consumed.load (std::memory_order_relaxed);
    const auto head = written.load (std::memory_order_acquire);
    const auto toRead = (size_t) std::min<std::uint64_t> ((std::uint64_t) maxCount, head - tail);

    if (toRead == 0)
        return 0;

    const auto start = (size_t) (tail % storage.size());
    const auto first = std::min (toRead, storage.size() - start);
    std::memcpy (destination, storage.data() + start, first * sizeof (float));
    std::memcpy (destination + first, storage.data(), (toRead - first) * sizeof (float));

    // Released only after copying out; earlier, the producer could overwrite samples still being
    // read.
    consumed.store (tail + toRead, std::memory_order_release);
    return (int) toRead;
}

int SampleRingBuffer::getNumReady() const noexcept
{
    const auto tail = consumed.load (std::memory_order_acquire);
    return (int) (written.load (std::memory_order_acquire) - tail);
}

int SampleRingBuffer::getFreeSpace() const noexcept
{
    // Read in the order that keeps head >= tail; off the producer side the result can then only err low.
    const auto tail = consumed.load (std::memory_order_acquire);
    const auto head = written.load (std::memory_order_acquire);
    // Both totals can move between the two loads, so the difference may exceed the capacity; the
    // cap keeps the unsigned subtraction from wrapping.
    return (int) (storage.size() - std::min<std::uint64_t> (head - tail, storage.size()));
}

void SampleRingBuffer::discardAll() noexcept
{
    consumed.store (written.load (std::memory_order_acquire), std::memory_order_release);
}

} // namespace Quorel::Core::Analysis::Dsp
