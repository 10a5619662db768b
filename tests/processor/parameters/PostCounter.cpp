#include "PostCounter.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// Constant-initialised, so reading it inside write never allocates.
thread_local long* activeCounter = nullptr;

} // namespace

namespace Quorel::Testing
{

ScopedPostCounter::ScopedPostCounter() noexcept : previous (activeCounter) { activeCounter = &count; }

ScopedPostCounter::~ScopedPostCounter() { activeCounter = previous; }

} // namespace Quorel::Testing

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    return static_cast<ssize_t> (::syscall (SYS_write, fd, data, size));
}
