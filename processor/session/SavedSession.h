#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Saves the processor's session into the state blob and rebuilds the processor from one, and runs
    "New Session".

    A save may come from any thread and never holds up the audio thread; a restore runs on the
    message thread under the processor's state lock, so the audio callback renders silence for its
    length.
*/
class SavedSession
{
public:
    explicit SavedSession (PluginAudioProcessor& owner) : processor (owner) {}

    /** Appends the blob. From a thread other than the message thread, the message thread is held
        between two of its messages for the save's length, so no restore or edit runs meanwhile. */
    void save (juce::MemoryBlock& destination);

    /** Appends the blob without holding the message thread; the caller keeps restores and edits away. */
    void write (juce::MemoryBlock& destination);

    /** Checks the blob's header and posts its restore to the message thread; any thread. The
        product's own restores (a preset, New Session) go this way, so that whatever started them
        is not rebuilt under its own callback. */
    void post (const void* data, int sizeInBytes, bool now = false);
    /** The host's restore: done when it returns, on the message thread or, from a host thread,
        holding the message thread as a save does. */
    void restoreNow (const void* data, int sizeInBytes);

    /** Rebuilds the processor from the tree part of a blob; message thread. */
    void restore (const juce::MemoryBlock& state, bool wasResetting);

    /** Restores the default snapshot, keeping the default velocity, the bind octave and every value
        the shared preferences hold. */
    void resetToDefaultSettings();

    /** Sets each preference parameter the preferences hold, and the default instrument of the main
        tracks' engines when the preferences say. */
    void applyPreferencesToParameters();

    /** At start-up: "show_tooltips", the default velocity and the bind octave from the preferences. */
    void applyStoredPreferences();

    /** Copies the transport's meter into "time_sig_num" and "time_sig_den"; nothing in the standalone
        application, or when "time_sig_den" offers no such denominator. */
    void syncTimeSignatureParameters();

    /** The "Failed to load" alert, over the editor when one is open. */
    void showFailedToLoadAlert (const juce::String& title, const juce::String& message);

private:
    void writeSequencerState (juce::ValueTree& state);
    void writePlaybackState (juce::ValueTree& sequencer);
    void writeStateModels (juce::ValueTree& state);
    void writeLiveSyncRoles (juce::ValueTree& state) const;

    bool restoreProject (const juce::ValueTree& sequencer);
    bool restorePlaybackState (const juce::ValueTree& sequencer);
    bool restoreTransportState (const juce::ValueTree& sequencer);
    std::function<void()> restoreStateModels (const juce::ValueTree& state);

    /** Before a restore: a follower leaves live sync. After it: the saved role is taken up again once
        the message thread is free. */
    void leaveLiveSyncForRestore();
    void rejoinLiveSyncAfterRestore();

    /** What a restore carries from the old suggestion objects to the new ones. */
    struct SuggestionSettings
    {
        int mode = 0;
        bool live = false, minimizeMovement = false, autoDetect = false;
    };
    SuggestionSettings takeSuggestionObjects();
    void rebuildSuggestionObjects (const SuggestionSettings& settings);

    PluginAudioProcessor& processor;
    bool resetting = false;
    bool onboardingShown = false;
};

} // namespace Quorel::Plugin
