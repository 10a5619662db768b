#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace Quorel::Core::Data
{
/** Splits [0, count) into contiguous ranges and runs work (begin, end) on each, the first range on the
    calling thread, and returns when all are done. For independent start-up work over read-only tables. */
template <typename Work>
void parallelFor (std::size_t count, Work&& work, std::size_t maxThreads = 16)
{
    const auto hardware = (std::size_t) std::max (1u, std::thread::hardware_concurrency());
    const auto numThreads = std::max<std::size_t> (1, std::min ({maxThreads, hardware, count}));
    const auto perThread = numThreads > 0 ? (count + numThreads - 1) / numThreads : count;

    if (count == 0)
        return;

    std::vector<std::thread> threads;
    for (auto begin = perThread; begin < count; begin += perThread)
        threads.emplace_back ([&work, begin, end = std::min (begin + perThread, count)] { work (begin, end); });

    work ((std::size_t) 0, std::min (perThread, count));

    for (auto& thread : threads)
        thread.join();
}

} // namespace Quorel::Core::Data
