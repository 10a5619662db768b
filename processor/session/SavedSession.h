#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <mutex>

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Saves the processor's session into the state blob and rebuilds the processor from one, and runs
    "New Session".

    Saves and restores run on the message thread, between two of its messages, so that they never
    meet an edit half done; a restore holds the processor's state lock, so the audio callback renders
    silence for its length. A host thread waits for the message thread at most hostWaitMs: the
    message thread may be waiting for a lock the host thread holds. A save that is not done by then
    gives the last whole session written on the message thread (kept fresh there while the session
    can change), and a restore not done by then stays queued, every save giving the restored session
    until it has run.
*/
class SavedSession : private juce::Timer
{
public:
    explicit SavedSession (PluginAudioProcessor& owner) : processor (owner) {}
    ~SavedSession() override;

    /** How long a host thread waits for the message thread to save or restore. */
    static constexpr int hostWaitMs = 2000;
    /** How often the kept session is written again while it may have changed. */
    static constexpr int keepIntervalMs = 1000;

    /** Appends the blob; any thread, done within hostWaitMs. */
    void save (juce::MemoryBlock& destination);

    /** Appends the blob without holding the message thread; the caller keeps restores and edits away. */
    void write (juce::MemoryBlock& destination);

    /** Checks the blob's header and posts its restore to the message thread; any thread. The
        product's own restores (a preset, New Session) go this way, so that whatever started them
        is not rebuilt under its own callback. */
    void post (const void* data, int sizeInBytes, bool now = false);
    /** The host's restore: done when it returns, unless a host thread met the message thread
        busy for hostWaitMs; then it stays queued and every save gives the restored session. */
    void restoreNow (const void* data, int sizeInBytes);

    /** Starts keeping the whole session that a host thread's save falls back on, from the blob
        written at construction; stopKeeping ends it before the processor's parts go. Message thread. */
    void startKeeping (const juce::MemoryBlock& written);
    void stopKeeping();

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
    /** Writes the blob and keeps it as the session to fall back on, or gives the restored session
        while a restore is queued; message thread. */
    void saveOnMessageThread (juce::MemoryBlock& destination);
    /** Delivers the parameter changes and global edits still waiting for a message; message thread
        only, elsewhere nothing. */
    void applyPendingChanges();
    /** A copy of the kept session. */
    juce::MemoryBlock keptSession();
    /** A posted or running restore has ended. */
    void restoreDone();
    void timerCallback() override;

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

    // The kept session, and the restores posted but not yet done; never touched by the audio thread.
    std::mutex keptLock;
    juce::MemoryBlock keptBlob;
    int queuedRestores = 0;
    juce::uint32 keptParameterChanges = 0;

    bool resetting = false;
    bool onboardingShown = false;
};

} // namespace Quorel::Plugin
