#pragma once

namespace Quorel::Core::Utilities
{

/** An empty base that disables copying; model objects and observer handles derive from it. */
class NonCopyable
{
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable (const NonCopyable&) = delete;
    NonCopyable& operator= (const NonCopyable&) = delete;
};

} // namespace Quorel::Core::Utilities
