/*
 * Holds one atomic word per key and gives each owner a cache that works on its own bit of those
 * words. Writes go through the owner's cache, while the sounding and highlight queries read the
 * words directly. Scale, chord and bound-key changes first clear their owner's bits and then set
 * the new ones. A painter keeps its own copy of the words, compares it through hasKeyChanged and
 * renews it with storeKeyState.
 */
#include "state/keys/KeyboardStateManager.h"

namespace Quorel
{
namespace
{
constexpr float fullVelocity = 127.0f;
}

KeyboardStateManager::KeyboardStateManager (Bind::Model& bindModel, State::Browse& browseToUse,
                                            std::function<bool()> createTabFirstMode) :
    browse (browseToUse),
    isCreateTabFirstMode (std::move (createTabFirstMode)), bindModelObserver (this, &bindModel)
{
    velocities.fill (fullVelocity);
    browse.addListener (this);

    // The caches point into keyStates, which is declared before them and so outlives them.
    for (int owner = 0; owner < numOwners; ++owner)
        caches[(size_t) owner] = std::make_unique<KeyStateCache> (owner, keyStates.data());
    for (const auto owner : {livePlaybackOwner, highlightOwner, secondHighlightOwner})
        caches[(size_t) owner]->clear();
}

KeyboardStateManager::~KeyboardStateManager() { browse.removeListener (this); }

bool KeyboardStateManager::hasBit (int key, int owner) const noexcept
{
    // There is no range check here: callers test the key first, since it indexes the array
    // directly.
    return (keyStates[(size_t) key].load() & (std::uint32_t {1} << owner)) != 0;
}

std::vector<int> KeyboardStateManager::getKeysWithState (int owner, bool withState) const
{
    return isOwner (owner) ? caches[(size_t) owner]->getKeys (withState) : std::vector<int> {};
}

bool KeyboardStateManager::hasKeyState (int key, int owner) const
{
    return isKey (key) && isOwner (owner) && caches[(size_t) owner]->hasState (key);
}

bool KeyboardStateManager::isKeySounding (int key) const
{
    // Three owners can make a key sound, and it counts as sounding until the last of them clears
    // its bit.
    return isKey (key)
           && (hasBit (key, livePlaybackOwner) || hasBit (key, arrangementPlaybackOwner)
               || hasBit (key, keysLockSoundingOwner));
}

bool KeyboardStateManager::isKeyHighlighted (int key) const
{
    return isKey (key) && (hasBit (key, highlightOwner) || hasBit (key, secondHighlightOwner));
}

bool KeyboardStateManager::isKeySelectedForEdit (int key) const { return isKey (key) && hasBit (key, noteEditOwner); }

void KeyboardStateManager::setKeyState (int key, int owner, bool on)
{
    if (isKey (key) && isOwner (owner))
        caches[(size_t) owner]->setKey (key, on);
}

void KeyboardStateManager::setKeysState (const std::vector<int>& keys, int owner, bool on)
{
    // The cache skips keys outside the keyboard.
    if (isOwner (owner))
        caches[(size_t) owner]->setKeys (keys, on);
}

void KeyboardStateManager::setAllKeysState (int owner, bool on)
{
    if (isOwner (owner))
        caches[(size_t) owner]->setAll (on);
}

void KeyboardStateManager::highlightChord (const std::shared_ptr<Core::Sequencer::Chord>& chord)
{
    auto& cache = *caches[highlightOwner];
    cache.clear();
    if (chord == nullptr)
        return;
    // Keys run from 0 to 126, so a chord note of 127 is left out.
    for (const auto note : chord->getMidiNotes())
        if (note < numKeys)
            cache.setKey (note, true);
}

void KeyboardStateManager::setShownScale (bool useGiven, State::Browse::ScalePtr scale)
{
    // With useGiven set and a null scale, no scale is shown; the Browse scale is not a fallback
    // then.
    showScale (useGiven ? std::move (scale) : browse.getSelectedScale());
}

void KeyboardStateManager::selectedScaleChanged (State::Browse::ScalePtr scale) { showScale (std::move (scale)); }

void KeyboardStateManager::showScale (State::Browse::ScalePtr scale)
{
    shownScale = std::move (scale);
    auto& cache = *caches[scaleOwner];
    cache.clear();
    if (shownScale == nullptr)
        return;
    // The scale is tested by pitch class, so keys 61 and 73 both ask for class 1.
    for (int key = 0; key < numKeys; ++key)
        if (shownScale->containsPitchClass (key % 12))
            cache.setKey (key, true);
}

void KeyboardStateManager::onBoundKeysChanged (const Bind::Model::Keys& keys)
{
    auto& cache = *caches[boundKeyOwner];
    // The old marks go before the mode is asked, so none remain in the circle-of-fifths mode; an
    // unset function counts as the mode being off.
    cache.setAll (false);
    if (isCreateTabFirstMode && isCreateTabFirstMode())
        return;
    for (const auto key : keys)
        if (key < numKeys)
            cache.setKey (key, true);
}

float KeyboardStateManager::getKeyVelocity (int key) const { return isKey (key) ? velocities[(size_t) key] : 0.0f; }

void KeyboardStateManager::setKeyVelocity (int key, float velocity)
{
    if (isKey (key))
        velocities[(size_t) key] = velocity;
}

void KeyboardStateManager::resetKeyVelocities() { velocities.fill (fullVelocity); }

juce::String KeyboardStateManager::getKeyLabel (int key) const
{
    return isKey (key) ? labels[(size_t) key] : juce::String();
}

void KeyboardStateManager::setKeyLabel (int key, const juce::String& text)
{
    if (!isKey (key))
        return;
    labels[(size_t) key] = text;
    // The label is not part of the state word, so comparing words cannot reveal a new text; this
    // flag does, and it is raised even when the text is the same.
    labelChanged[(size_t) key].store (true);
}

void KeyboardStateManager::clearKeyLabels()
{
    for (int key = 0; key < numKeys; ++key)
    {
        labels[(size_t) key].clear();
        labelChanged[(size_t) key].store (true);
    }
}

bool KeyboardStateManager::hasKeyChanged (const KeyStates& copy, int key)
{
    if (!isKey (key))
        return false;
    // Reading the flag lowers it, so a changed label is reported once, while a changed word is
    // reported at each call until storeKeyState renews the copy.
    if (labelChanged[(size_t) key].exchange (false))
        return true;
    return copy[(size_t) key] != keyStates[(size_t) key].load();
}

void KeyboardStateManager::storeKeyState (KeyStates& copy, int key) const
{
    if (isKey (key))
        copy[(size_t) key] = keyStates[(size_t) key].load();
}

} // namespace Quorel
