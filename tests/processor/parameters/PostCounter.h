#pragma once

namespace Quorel::Testing
{

/** Counts the messages the current thread posts to the message thread during its lifetime.

    A post on Linux ends in a write to the message queue's socket; the test executable replaces
    write (PostCounter.cpp) and counts the calls made on a counting thread. Any other write counts
    too, which an audio thread must not make either. The queue stops writing once 128 posts wait
    undelivered, so run the message loop before counting.
*/
class ScopedPostCounter
{
public:
    ScopedPostCounter() noexcept;
    ~ScopedPostCounter();

    ScopedPostCounter (const ScopedPostCounter&) = delete;
    ScopedPostCounter& operator= (const ScopedPostCounter&) = delete;

    long getCount() const noexcept { return count; }

private:
    long count = 0;
    long* previous = nullptr;
};

} // namespace Quorel::Testing
