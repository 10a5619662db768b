#pragma once

#include "processor/FixedArrangements.h"
#include "state/selection/MultiSelectedItem.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Quorel
{
class Preferences;
}

namespace Quorel::Bind
{
class Model;
}

namespace Quorel::Core::Data
{
class DataLibrary;
}

namespace Quorel::Core::Parameters
{
class ParameterManager;
struct ParamData;
} // namespace Quorel::Core::Parameters

namespace Quorel::Core::Sampler
{
class SoundBankLibrary;
}

namespace Quorel::Core::Sequencer
{
class Clip;
class Project;
class UndoManager;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Parameters
{
class GlobalTransformEdits;
}

namespace Quorel::Playback
{
class LivePlaybackEngine;
class ParamSet;
class Transport;
} // namespace Quorel::Playback

namespace Quorel::State
{
class Browse;
class Create;
class CreateArrangementManager;
class FretboardModel;
} // namespace Quorel::State

namespace Quorel::Suggest
{
class AutoDetectMode;
class Model;
class ParamSet;
} // namespace Quorel::Suggest

namespace Quorel::Sync
{
class SyncManager;
}

namespace Quorel::Plugin
{
class BrowseTrackManagers;
class PluginAudioProcessor;
class PresetManager;
struct ProcessorParameters;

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
class SavedSession : private juce::Timer, private juce::AsyncUpdater
{
public:
    /** What a save reads and a restore rebuilds, owned by the processor. An object the processor
        makes after the session, or one a restore replaces, is given by its slot. */
    struct Parts
    {
        /** Its editor, its observers, its alerts and the fixed arrangements it binds. */
        PluginAudioProcessor& processor;
        /** Held for the whole restore. */
        juce::CriticalSection& stateLock;
        Core::Parameters::ParameterManager& parameters;
        const std::unique_ptr<ProcessorParameters>& processorParameters;
        const juce::Array<Core::Parameters::ParamData>& preferenceBackedRecords;
        Playback::ParamSet& playbackParamSet;
        Suggest::ParamSet& suggestParamSet;
        Preferences& preferences;
        Core::Sequencer::UndoManager& undoManager;
        Core::Sequencer::Project& project;
        Core::Data::DataLibrary& dataLibrary;
        Core::Sampler::SoundBankLibrary& soundBankLibrary;
        const FixedArrangements& fixedArrangements;
        UI::Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>& clipSelection;
        ::Quorel::Playback::Transport& transport;
        ::Quorel::Playback::LivePlaybackEngine& liveEngine;
        State::Browse& browse;
        State::Create& create;
        State::FretboardModel& fretboardModel;
        Bind::Model& bindModel;
        std::shared_ptr<State::CreateArrangementManager>& createSections;
        BrowseTrackManagers& browseTracks;
        /** Makes the Create sections anew and binds the models that follow the main master track. */
        std::function<void()> bindStateModels;
        std::unique_ptr<Suggest::Model>& suggestModel;
        std::unique_ptr<Suggest::AutoDetectMode>& arrangementAutoDetect;
        std::unique_ptr<Suggest::AutoDetectMode>& analysisAutoDetect;
        /** The detection source last set; a restore sets it without a change of source. */
        std::atomic<int>& lastRecordingMode;
        const std::unique_ptr<Sync::SyncManager>& syncManager;
        const std::unique_ptr<PresetManager>& presetManager;
        const std::shared_ptr<Parameters::GlobalTransformEdits>& globalTransformEdits;
    };

    explicit SavedSession (Parts sessionParts) : parts (std::move (sessionParts)) {}
    ~SavedSession() override;

    /** How long a host thread waits for the message thread to save or restore. */
    static constexpr int hostWaitMs = 2000;
    /** How often the kept session is written again while it may have changed. */
    static constexpr int keepIntervalMs = 1000;

    /** Appends the blob; any thread, done within hostWaitMs. */
    void save (juce::MemoryBlock& destination);

    /** Checks the blob's header and posts its restore to the message thread; any thread. The
        product's own restores (a preset, New Session) go this way, so that whatever started them
        is not rebuilt under its own callback. */
    void post (const void* data, int sizeInBytes, bool now = false);
    /** The host's restore: done when it returns, unless a host thread met the message thread
        busy for hostWaitMs; then it stays queued and every save gives the restored session. */
    void restoreNow (const void* data, int sizeInBytes);

    /** Writes the "New Session" state at the end of the processor's construction and starts keeping
        the whole session that a host thread's save falls back on from it; stopKeeping ends that, and
        a restore's follow-up still posted, before the processor's parts go. Message thread. */
    void takeDefaultSnapshot();
    void stopKeeping();

    /** The "New Session" state. */
    const juce::MemoryBlock& getDefaultSnapshot() const noexcept { return defaultSnapshot; }

    /** Set by a project's restore until its playback restore: the engines made meanwhile build no
        sequence, as the stored engines replace them (or, with none stored, they are built then). */
    bool defersEngineSequences() const noexcept { return engineSequencesDeferred; }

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
    /** Appends the blob without holding the message thread; the caller keeps restores and edits away. */
    void write (juce::MemoryBlock& destination);

    /** Rebuilds the processor from the tree part of a blob; message thread. */
    void restore (const juce::MemoryBlock& state, bool wasResetting);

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
    /** After a restore: the restored values' callbacks and the global edits they post run, then the
        history is cleared of what they record. */
    void handleAsyncUpdate() override;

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

    const Parts parts;
    PluginAudioProcessor& processor = parts.processor;
    juce::MemoryBlock defaultSnapshot;

    // The kept session, and the restores posted but not yet done; never touched by the audio thread.
    std::mutex keptLock;
    juce::MemoryBlock keptBlob;
    int queuedRestores = 0;
    juce::uint32 keptParameterChanges = 0;

    bool resetting = false;
    bool onboardingShown = false;
    bool engineSequencesDeferred = false;
};

} // namespace Quorel::Plugin
