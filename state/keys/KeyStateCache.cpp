/*
 * Sets one owner's bit in shared atomic words and derives two sorted key lists from it on demand.
 * The list-marking setters change the bits first and then raise the dirty flag; getKeys rebuilds
 * the lists only when it finds the flag raised. setState and toggleState change the bit alone,
 * without asking for a rebuild.
 */
#include "state/keys/KeyStateCache.h"

namespace Quorel
{

KeyStateCache::KeyStateCache (int ownerToUse, std::atomic<std::uint32_t>* states) :
    owner (ownerToUse), keyStates (states)
{
}

void KeyStateCache::clear()
{
    for (int key = 0; key < numKeys; ++key)
        setState (key, false);

    const juce::ScopedWriteLock write (lock);
    keysWithState.clear();
    keysWithoutState.clear();
    for (int key = 0; key < numListedKeys; ++key)
        keysWithoutState.insert (key);
}

bool KeyStateCache::hasState (int key) const { return isKey (key) && (keyStates[key].load() & bit()) != 0; }

void KeyStateCache::setState (int key, bool on)
{
    if (!isKey (key))
        return;
    // The atomic operations touch this owner's bit alone, so owners writing the same word at once
    // do not undo each other.
    if (on)
        keyStates[key].fetch_or (bit());
    else
        keyStates[key].fetch_and (~bit());
}

void KeyStateCache::toggleState (int key)
{
    if (isKey (key))
        keyStates[key].fetch_xor (bit());
}

void KeyStateCache::setKey (int key, bool on)
{
    setState (key, on);
    dirty.store (true);
}

void KeyStateCache::setKeys (const std::vector<int>& keys, bool on)
{
    for (const auto key : keys)
        setState (key, on);
    dirty.store (true);
}

void KeyStateCache::setAll (bool on)
{
    for (int key = 0; key < numKeys; ++key)
        setState (key, on);
    dirty.store (true);
}

std::vector<int> KeyStateCache::getKeys (bool withState)
{
    if (dirty.load())
    {
        const juce::ScopedWriteLock write (lock);
        // The flag is tested again under the lock and lowered before the bits are read, so a key
        // set during the rebuild raises it anew and the next call rebuilds.
        if (dirty.exchange (false))
        {
            keysWithState.clear();
            keysWithoutState.clear();
            for (int key = 0; key < numListedKeys; ++key)
                (hasState (key) ? keysWithState : keysWithoutState).insert (key);
        }
    }

    const juce::ScopedReadLock read (lock);
    const auto& keys = withState ? keysWithState : keysWithoutState;
    return {keys.begin(), keys.end()};
}

} // namespace Quorel
