#pragma once

namespace Quorel
{

/** One owner's bit of every key's state word: set, cleared and tested by key. */
class IKeyStateCache
{
public:
    virtual ~IKeyStateCache() = default;

    /** Clears the bit on every key and empties the cached key lists. */
    virtual void clear() = 0;

    virtual bool hasState (int key) const = 0;
    virtual void setState (int key, bool on) = 0;
    virtual void toggleState (int key) = 0;
};

} // namespace Quorel
