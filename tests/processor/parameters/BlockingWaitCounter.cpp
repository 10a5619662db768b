/*
 * Replaces five blocking functions of the C library for the whole test executable and reports each
 * call to the counter active on the calling thread, if there is one. A replacement first passes
 * the address of the lock and of its caller to waited, then forwards to the real function, so
 * locking behaves as before. Counters form a per-thread stack through activeCounter and previous.
 * Under ThreadSanitizer the replacements are left out, and isAvailable tells a test so.
 */
#include "BlockingWaitCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

// ThreadSanitizer follows the locks through these same functions: under it nothing is replaced.
#if defined(__SANITIZE_THREAD__)
#define QUOREL_COUNT_WAITS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUOREL_COUNT_WAITS 0
#endif
#endif
#ifndef QUOREL_COUNT_WAITS
#define QUOREL_COUNT_WAITS 1
#endif

namespace
{

// Constant-initialised, so reading it inside a replaced function never allocates.
thread_local Quorel::Testing::ScopedBlockingWaitCounter* activeCounter = nullptr;

#if QUOREL_COUNT_WAITS

/** The function of the C library (or a sanitizer's) that the replacement stands in front of, looked
    up at start-up, or at the first call when that comes while the statics are being built. */
template <typename Function>
Function next (const char* name, Function& cached)
{
    if (cached == nullptr)
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return cached;
}

void count (const void* lock, const void* caller)
{
    // Threads without a counter, and code that runs before one exists, pass straight through.
    if (activeCounter != nullptr)
        activeCounter->waited (lock, caller);
}

using MutexLock = int (*) (pthread_mutex_t*);
using RwLock = int (*) (pthread_rwlock_t*);
using SemWait = int (*) (sem_t*);
using SemTimedWait = int (*) (sem_t*, const timespec*);

MutexLock nextMutexLock = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
RwLock nextReadLock = reinterpret_cast<RwLock> (dlsym (RTLD_NEXT, "pthread_rwlock_rdlock"));
RwLock nextWriteLock = reinterpret_cast<RwLock> (dlsym (RTLD_NEXT, "pthread_rwlock_wrlock"));
SemWait nextSemWait = reinterpret_cast<SemWait> (dlsym (RTLD_NEXT, "sem_wait"));
SemTimedWait nextSemTimedWait = reinterpret_cast<SemTimedWait> (dlsym (RTLD_NEXT, "sem_timedwait"));
#endif

} // namespace

namespace Quorel::Testing
{

bool ScopedBlockingWaitCounter::isAvailable() noexcept { return QUOREL_COUNT_WAITS != 0; }

// A nested counter hides the outer one until it is destroyed, so waits inside the inner scope are
// missing from the outer count. Counters must end in reverse order, on the thread that made them.
ScopedBlockingWaitCounter::ScopedBlockingWaitCounter() noexcept : previous (activeCounter) { activeCounter = this; }

ScopedBlockingWaitCounter::~ScopedBlockingWaitCounter() { activeCounter = previous; }

void ScopedBlockingWaitCounter::waited (const void* lock, const void* caller) noexcept
{
    if (learning)
    {
        // A lock taken twice while learning fills two of the 256 slots; once they are full,
        // further locks are not remembered.
        if (allowedCount < maximumAllowed)
            allowed[allowedCount++] = lock;
        return;
    }

    for (int i = 0; i < allowedCount; ++i)
        if (allowed[i] == lock)
            return;

    // The test uses the old value, so the caller is kept at the first counted wait, and later
    // waits only raise the number.
    if (count++ == 0)
        firstCaller = caller;
}

} // namespace Quorel::Testing

#if QUOREL_COUNT_WAITS
extern "C"
{

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Level 0 is the address this function returns to, which lies in the code that asked for
        // the lock.
        count (mutex, __builtin_return_address (0));
        return next ("pthread_mutex_lock", nextMutexLock) (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        count (lock, __builtin_return_address (0));
        return next ("pthread_rwlock_rdlock", nextReadLock) (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        count (lock, __builtin_return_address (0));
        return next ("pthread_rwlock_wrlock", nextWriteLock) (lock);
    }

    int sem_wait (sem_t* semaphore)
    {
        count (semaphore, __builtin_return_address (0));
        return next ("sem_wait", nextSemWait) (semaphore);
    }

    int sem_timedwait (sem_t* semaphore, const timespec* until)
    {
        count (semaphore, __builtin_return_address (0));
        return next ("sem_timedwait", nextSemTimedWait) (semaphore, until);
    }
}
#endif
