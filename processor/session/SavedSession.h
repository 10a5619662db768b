#pragma once

#include "processor/FixedArrangements.h"
#include "processor/session/HostStateCalls.h"
#include "state/selection/MultiSelectedItem.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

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

    The host's calls reach the writer and the reader through HostStateCalls, which runs them on the
    message thread and keeps the whole session for the saves that cannot reach it. A restore holds the
    processor's state lock, so the audio callback renders silence for its length.
*/
class SavedSession : private juce::AsyncUpdater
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

    explicit SavedSession (Parts sessionParts);
    ~SavedSession() override;

    /** Appends the blob; any thread, as HostStateCalls says. */
    void save (juce::MemoryBlock& destination) { calls.save (destination); }

    /** Checks the blob's header and queues its restore on the message thread; message thread. The
        product's own restores (a preset, New Session) go this way, so that whatever started them
        is not rebuilt under its own callback. */
    void post (const void* data, int sizeInBytes) { calls.restore (data, sizeInBytes, false, resetting); }
    /** The host's restore: done when it returns, unless a host thread met the message thread
        busy; then it returns as HostStateCalls says. Any thread. */
    void restoreNow (const void* data, int sizeInBytes) { calls.restore (data, sizeInBytes, true, false); }

    /** Runs a restore still queued; message thread, before an editor is made. */
    void runQueuedRestore() { calls.runQueuedRestore(); }

    /** The host calls, for what they report. */
    const HostStateCalls& getHostCalls() const noexcept { return calls; }

    /** Writes the "New Session" state at the end of the processor's construction and starts keeping
        the whole session that a host thread's save falls back on from it (not in the standalone
        application, where no host thread saves); stopKeeping ends the host calls, waiting for those
        inside, and a restore's follow-up still posted, before the processor's parts go. Message
        thread. */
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

    /** Rebuilds the processor from the tree part of a blob, and delivers what the restored values
        set going; message thread. */
    void restore (const juce::MemoryBlock& state, bool wasResetting);

    /** Delivers the parameter changes and global edits still waiting for a message; message thread,
        or a thread holding it. */
    void applyPendingChanges();
    /** What the session holds besides the parameters and the models' edits, which nothing counts:
        the page states, the live-sync roles and the transport. Message thread. */
    juce::ValueTree uncountedState();
    /** What the restored values' callbacks posted runs, then the history is cleared of what they
        record. */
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

    // Message thread only.
    bool resetting = false;
    bool onboardingShown = false;
    bool engineSequencesDeferred = false;

    HostStateCalls calls;
};

} // namespace Quorel::Plugin
