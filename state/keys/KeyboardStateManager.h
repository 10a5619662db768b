#pragma once

#include "state/Browse.h"
#include "state/bind/Model.h"
#include "state/keys/KeyStateCache.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/observers/ScopedObserver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Quorel
{

/**
    What the on-screen keyboard shows of each MIDI key: one bit per owner (scale, sounding notes, keys lock,
    highlight, binding, editing) in an atomic state word per key, with a velocity and a text label per key.

    The bits are written from any thread, the audio thread included, without locks or allocation; velocities,
    labels and the shown scale belong to the message thread. The manager itself writes the scale bits (owner
    0), the chord highlight (owner 4) and the bound keys (owner 6).
*/
class KeyboardStateManager : public Bind::Model::Observer, public State::Browse::Listener
{
public:
    static constexpr int numKeys = KeyStateCache::numKeys;
    static constexpr int numOwners = 15;

    enum Owner
    {
        scaleOwner = 0,
        livePlaybackOwner = 1,
        arrangementPlaybackOwner = 2,
        keysLockSoundingOwner = 3,
        highlightOwner = 4,
        secondHighlightOwner = 5,
        boundKeyOwner = 6,
        bindZoneSelectorOwner = 7,
        selectedBindZoneSelectorOwner = 8,
        silentKeyOwner = 9,
        movedKeyOwner = 10,
        chordToneKeyOwner = 11,
        noteEditOwner = 12,
        velocityEditOwner = 13,
        boundKeyHighlightOwner = 14
    };

    /** A painter's copy of the state words. */
    using KeyStates = std::array<std::uint32_t, numKeys>;

    /** isCreateTabFirstMode tells whether the Create page shows the circle of fifths, where no key is bound. */
    KeyboardStateManager (Bind::Model& bindModel, State::Browse& browse, std::function<bool()> isCreateTabFirstMode);
    ~KeyboardStateManager() override;

    /** Empty for an owner outside 0..14. */
    std::vector<int> getKeysWithState (int owner, bool withState) const;

    /** False outside the keys and owners. */
    bool hasKeyState (int key, int owner) const;
    bool isKeySounding (int key) const;
    bool isKeyHighlighted (int key) const;
    bool isKeySelectedForEdit (int key) const;

    /** Keys and owners outside the ranges are ignored; any thread. */
    void setKeyState (int key, int owner, bool on);
    void setKeysState (const std::vector<int>& keys, int owner, bool on);
    void setAllKeysState (int owner, bool on);

    /** Marks the chord's notes with owner 4 in place of the previous ones; an empty chord only clears. */
    void highlightChord (const std::shared_ptr<Core::Sequencer::Chord>& chord);

    /** Shows the given scale when useGiven is set, else the Browse page's. */
    void setShownScale (bool useGiven, State::Browse::ScalePtr scale);

    void selectedScaleChanged (State::Browse::ScalePtr scale) override;
    void onBoundKeysChanged (const Bind::Model::Keys& keys) override;

    /** 0 outside the keys. */
    float getKeyVelocity (int key) const;
    void setKeyVelocity (int key, float velocity);
    void resetKeyVelocities();

    juce::String getKeyLabel (int key) const;
    void setKeyLabel (int key, const juce::String& text);
    void clearKeyLabels();

    /** Whether the key's label changed (told once) or its word differs from the painter's copy. */
    bool hasKeyChanged (const KeyStates& copy, int key);
    void storeKeyState (KeyStates& copy, int key) const;

private:
    static bool isKey (int key) noexcept { return key >= 0 && key < numKeys; }
    static bool isOwner (int owner) noexcept { return owner >= 0 && owner < numOwners; }
    bool hasBit (int key, int owner) const noexcept;
    void showScale (State::Browse::ScalePtr scale);

    State::Browse& browse;
    std::function<bool()> isCreateTabFirstMode;
    std::array<std::atomic<std::uint32_t>, numKeys> keyStates {};
    std::array<std::unique_ptr<KeyStateCache>, numOwners> caches;
    std::array<float, numKeys> velocities {};
    std::array<std::atomic<bool>, numKeys> labelChanged {};
    std::array<juce::String, numKeys> labels;
    Core::Sequencer::ScopedObserver<KeyboardStateManager, Bind::Model> bindModelObserver;
    State::Browse::ScalePtr shownScale;
};

} // namespace Quorel
