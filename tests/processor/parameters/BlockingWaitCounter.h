#pragma once

namespace Quorel::Testing
{

/** Counts the blocking waits the current thread makes during its lifetime: each lock of a mutex or
    a read-write lock (a wait on a condition first locks its mutex), each wait on a semaphore.

    The test executable replaces those functions of the C library (BlockingWaitCounter.cpp) and
    counts the calls made on a counting thread; a try-lock is no wait and is not counted. Locks that
    the counter was shown with allowLocksOf pass uncounted: the framework's own locks, which only
    the framework takes and which a test names by running the framework call that takes them.
*/
class ScopedBlockingWaitCounter
{
public:
    ScopedBlockingWaitCounter() noexcept;
    ~ScopedBlockingWaitCounter();

    ScopedBlockingWaitCounter (const ScopedBlockingWaitCounter&) = delete;
    ScopedBlockingWaitCounter& operator= (const ScopedBlockingWaitCounter&) = delete;

    /** Runs the work uncounted; every mutex it locks passes uncounted from then on. */
    template <typename Work>
    void allowLocksOf (Work&& work)
    {
        learning = true;
        work();
        learning = false;
    }

    long getCount() const noexcept { return count; }
    /** False under ThreadSanitizer, which follows the same functions: nothing is counted there. */
    static bool isAvailable() noexcept;
    /** The code that made the first counted wait, for a failure message. */
    const void* getFirstCaller() const noexcept { return firstCaller; }

    /** Called by the replaced functions. */
    void waited (const void* lock, const void* caller) noexcept;

private:
    static constexpr int maximumAllowed = 256;

    long count = 0;
    bool learning = false;
    const void* allowed[maximumAllowed] {};
    int allowedCount = 0;
    const void* firstCaller = nullptr;
    ScopedBlockingWaitCounter* previous = nullptr;
};

} // namespace Quorel::Testing
