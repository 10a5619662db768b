#include "PostCounter.h"

#include <dlfcn.h>
#include <unistd.h>

namespace
{

// Constant-initialised, so reading it inside write never allocates.
thread_local long* activeCounter = nullptr;

using WriteFunction = ssize_t (*) (int, const void*, size_t);

// The write this one stands in front of (a sanitizer's, else the C library's), looked up once at
// start-up so that no counted call pays for the look-up.
const WriteFunction nextWrite = reinterpret_cast<WriteFunction> (dlsym (RTLD_NEXT, "write"));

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

    // A write made while the program's statics are still being built looks the function up itself.
    const auto next = nextWrite != nullptr ? nextWrite : reinterpret_cast<WriteFunction> (dlsym (RTLD_NEXT, "write"));
    return next (fd, data, size);
}
