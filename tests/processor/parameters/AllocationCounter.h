#pragma once

namespace Quorel::Testing
{

/** Counts the heap allocations made on the current thread during its lifetime.

    The test executable replaces the global allocation functions (AllocationCounter.cpp); other
    tests that need to prove a path allocation-free should use this class rather than replacing
    them again.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    long getCount() const noexcept { return count; }

private:
    long count = 0;
    long* previous = nullptr;
};

} // namespace Quorel::Testing
