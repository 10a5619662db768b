#pragma once

#include "state/keys/IKeyStateCache.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

namespace Quorel
{

/**
    The bit of one owner in the keyboard's shared state words, with lazily rebuilt lists of the keys that carry
    it and of those that do not.

    Setting, clearing and testing bits is lock-free and allocation-free on any thread; the lists are rebuilt
    and read on the message thread, under the cache's own lock. The lists cover the keys below numListedKeys;
    the bits cover every key.
*/
class KeyStateCache : public IKeyStateCache
{
public:
    static constexpr int numKeys = 127;
    static constexpr int numListedKeys = 116;

    /** keyStates points at numKeys words, which outlive the cache. */
    KeyStateCache (int owner, std::atomic<std::uint32_t>* keyStates);

    /** Allocates: message thread only. */
    void clear() override;

    bool hasState (int key) const override;
    void setState (int key, bool on) override;
    void toggleState (int key) override;

    /** The setters below mark the lists for rebuilding. */
    void setKey (int key, bool on);
    void setKeys (const std::vector<int>& keys, bool on);

    /** Every key, the unlisted ones too, so that none keeps a stale bit. */
    void setAll (bool on);

    /** The listed keys with (or without) the bit, ascending. */
    std::vector<int> getKeys (bool withState);

    int getOwner() const noexcept { return owner; }

private:
    static bool isKey (int key) noexcept { return key >= 0 && key < numKeys; }
    std::uint32_t bit() const noexcept { return std::uint32_t {1} << owner; }

    std::set<int> keysWithState;
    std::set<int> keysWithoutState;
    std::atomic<bool> dirty {true};
    juce::ReadWriteLock lock;
    const int owner;
    std::atomic<std::uint32_t>* const keyStates;
};

} // namespace Quorel
