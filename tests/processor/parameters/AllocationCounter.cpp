/*
 * Replaces the program's global operator new and delete with versions built on malloc,
 * aligned_alloc and free, so that allocations can be counted per thread. A live counter object has
 * the thread-local pointer aimed at its own count, and each allocation on that thread raises the
 * count it finds there. With no counter alive the pointer is null and nothing is counted.
 * Releasing memory is never counted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{

// Constant-initialised, so reading it inside operator new never allocates.
thread_local long* activeCounter = nullptr;

void* allocate (std::size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    // A zero-byte request asks for one byte, because malloc (0) may return null, which would be
    // taken for a failure here.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes aligned to 32
    // become 64, and zero bytes become 32.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;

    throw std::bad_alloc();
}

} // namespace

namespace Quorel::Testing
{

// Counters nest: an inner one saves the outer pointer and takes over counting, so its allocations
// are not added to the outer count. They must end in reverse order, on the thread that created
// them.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : previous (activeCounter) { activeCounter = &count; }

ScopedAllocationCounter::~ScopedAllocationCounter() { activeCounter = previous; }

} // namespace Quorel::Testing

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

// Every form below can share free, which releases memory from both malloc and aligned_alloc.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
