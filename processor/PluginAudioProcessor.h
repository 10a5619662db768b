#pragma once

#include "detection/AutoDetectMode.h"
#include "detection/midi/MidiAnalyser.h"
#include "playback/Transport.h"
#include "playback/live/LivePlaybackEngine.h"
#include "playback/live/MidiSequenceRecorder.h"
#include "playback/live/MidiTrackRecorder.h"
#include "playback/metronome/Metronome.h"
#include "processor/Edition.h"
#include "processor/FixedArrangements.h"
#include "processor/audio/AudioCallback.h"
#include "processor/export/AudioExport.h"
#include "processor/export/ExportSettings.h"
#include "processor/export/ExportThread.h"
#include "processor/hosts/AudioRecordingUpdate.h"
#include "processor/hosts/BindHost.h"
#include "processor/hosts/BindPageListener.h"
#include "processor/hosts/BrowseFollower.h"
#include "processor/hosts/BrowseTrackManagers.h"
#include "processor/hosts/ChordLengthUpdate.h"
#include "processor/hosts/ChordMuteUpdate.h"
#include "processor/hosts/DetectionSwitches.h"
#include "processor/hosts/EngineHost.h"
#include "processor/hosts/FilterParameters.h"
#include "processor/hosts/LiveBoundKeysFollower.h"
#include "processor/hosts/LiveHost.h"
#include "processor/hosts/LivePlaybackFollower.h"
#include "processor/hosts/LiveSyncHost.h"
#include "processor/hosts/ParameterCallbacks.h"
#include "processor/hosts/TransportFollower.h"
#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/PlaybackParamSet.h"
#include "processor/parameters/SuggestParamSet.h"
#include "processor/preferences/Preferences.h"
#include "processor/recording/LiveInputRouting.h"
#include "processor/session/SavedSession.h"
#include "sequencer/notes/VoicingData.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/undo/UndoManager.h"
#include "state/Browse.h"
#include "state/Create.h"
#include "state/bind/Model.h"
#include "state/fretboard/FretboardModel.h"
#include "state/keys/KeyboardStateManager.h"
#include "state/keys/KeysLock.h"
#include "state/selection/MultiSelectedItem.h"
#include "theory/patterns/ExpressionSets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pluginmanager
{
class PluginManager;
}

namespace Quorel::Core::Analyser::Impl
{
class AudioAnalyser;
}

namespace Quorel::Core::Data
{
class DataLibrary;
}

namespace Quorel::Core::Sampler
{
class SoundBankLibrary;
} // namespace Quorel::Core::Sampler

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Clip;
class Project;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Parameters
{
class GlobalParamSet;
class GlobalTransformEdits;
} // namespace Quorel::Parameters

namespace Quorel::Playback
{
class PlaybackEngineManager;
}

namespace Quorel::State
{
class AllScalesFilters;
class CreateArrangementManager;
} // namespace Quorel::State

namespace Quorel::Suggest
{
class Model;
}

namespace Quorel::Sync
{
class SyncManager;
}

class FavoritesManager;

namespace Quorel::Plugin
{
class DetectionChordSetManager;
class PresetManager;
struct ProcessorParameters;
} // namespace Quorel::Plugin

namespace Quorel::Plugin
{

/** The plug-in core that every deliverable creates through createPluginFilter.

    It owns every long-lived model and manager, builds them in the order of its members and destroys
    them in reverse. Construction, destruction and every accessor not marked otherwise belong to the
    message thread; prepareToPlay and processBlock run on the audio thread.
*/
class PluginAudioProcessor : public juce::AudioProcessor,
                             public Core::Sequencer::ISubject,
                             public Suggest::AutoDetectMode::ResultsReceiver
{
public:
    /** Makes the editor; each deliverable passes one in, so this layer does not depend on the UI. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(PluginAudioProcessor&)>;

    explicit PluginAudioProcessor (Edition edition, EditorFactory editorFactory = {});
    ~PluginAudioProcessor() override;

    /** Told once after a state restore is complete. */
    class Observer : public Core::Sequencer::IObserver
    {
    public:
        ~Observer() override = default;
        virtual void stateRestored() {}
    };

    /** The header that starts every state blob and preset file. */
    static constexpr const char* stateHeader = "QREL30000001.001";
    static constexpr size_t stateHeaderSize = 16;
    static constexpr const char* stateTreeType = "quorel3_state";

    const Edition& getEdition() const noexcept { return edition; }

    /** True only inside the standalone application. */
    bool isStandalone() const noexcept { return standalone; }

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void processorLayoutsChanged() override {}
    void numChannelsChanged() override {}
    void numBusesChanged() override {}

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorFactory != nullptr; }

    const juce::String getName() const override { return edition.productName(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** The current preset's name, or "Default" before one is loaded. */
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override
    {
        return juce::String (channelIndex + 1);
    }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    /** The host's restore: everything a host can read is restored when it returns, whichever
        thread calls it. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** The product's own restores (a preset load): posted to the message thread, so that whatever
        started it is not rebuilt under its own callback. */
    void postStateRestore (const void* data, int sizeInBytes);

    //==============================================================================
    // What the audio callback keeps; any thread.

    /** Asks the next block to send all-notes-off on the 16 channels. */
    void requestAllNotesOff() noexcept { audioCallback.requestAllNotesOff(); }

    /** The sample rate and the largest block of the last prepare; 0 before the first. */
    double getCurrentSampleRate() const noexcept { return audioCallback.getSampleRate(); }
    int getCurrentBlockSize() const noexcept { return audioCallback.getBlockSize(); }

    /** The peak of the last block's input mix; both channels carry the same value. */
    float getInputLevel (int channel) const noexcept { return audioCallback.getLevels().getInputLevel (channel); }
    /** The peaks of the last block's output channels 0 and 1. */
    void getOutputLevels (float& left, float& right) const noexcept
    {
        audioCallback.getLevels().getOutputLevels (left, right);
    }

    //==============================================================================
    /** Makes sure the project has a global voicing transform, switched and set as the global
        voicing parameters say; message thread.
    */
    void ensureGlobalVoicingTransform();

    Core::Parameters::ParameterManager& getParameterManager() noexcept { return parameterManager; }
    Core::Sequencer::UndoManager& getUndoManager() noexcept { return undoManager; }
    Core::Sequencer::Project* getProject() const noexcept { return project.get(); }
    Core::Data::DataLibrary& getDataLibrary() noexcept { return *dataLibrary; }
    Core::Data::ExpressionSets& getPatternLibrary() noexcept { return patternLibrary; }
    Preferences& getPreferences() noexcept { return preferences; }
    Core::Analysis::MidiAnalyser& getMidiAnalyser() noexcept { return midiAnalyser; }
    Core::Analyser::Impl::AudioAnalyser& getAudioAnalyser() noexcept { return *audioAnalyser; }
    DetectionChordSetManager* getDetectionChordSetManager() const noexcept { return detectionChordSetManager.get(); }
    Suggest::AutoDetectMode* getArrangementAutoDetect() const noexcept { return arrangementAutoDetect.get(); }
    Suggest::AutoDetectMode* getAnalysisAutoDetect() const noexcept { return analysisAutoDetect.get(); }

    /** The key and scale candidates last detected from chord clips, best first; empty before the
        first detection and once the chords detected from are gone. */
    std::shared_ptr<Suggest::AutoDetectMode::ResultList> getLastAnalyseResults() const { return lastAnalyseResults; }

    /** Takes the ranked key and scale candidates of a key detection. */
    void setAnalyseResults (std::shared_ptr<Suggest::AutoDetectMode::ResultList> results, bool selectFirst) override;
    void clearAnalyseResults() override;

    /** Opens an alert window for the processor, over the editor when one is open. The plug-in's entry
        supplies it, in the plug-ins and the standalone application; without it, as in tests and tools,
        no window opens and done is not called. done gets the framework's result (1 for the first
        button, 0 for the last or a closed window). */
    std::function<void (const juce::MessageBoxOptions& options, std::function<void (int result)> done)> openAlert;

    /** Hands the alert to openAlert when there is one; every alert of the processor goes this way. */
    void requestAlert (const juce::MessageBoxOptions& options, std::function<void (int result)> done = {});

    /** Shows the user a warning with an "Ok" button through requestAlert; tests replace it to read the
        messages. */
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    Core::Sequencer::Arrangement* getMainArrangement() const noexcept
    {
        return fixedArrangements[FixedArrangements::arrange].get();
    }
    Core::Sequencer::Arrangement* getChordSetArrangement() const noexcept
    {
        return fixedArrangements[FixedArrangements::chordSet].get();
    }
    Core::Sequencer::Arrangement* getScaleChordSetArrangement() const noexcept
    {
        return fixedArrangements[FixedArrangements::scaleChordSet].get();
    }
    std::shared_ptr<Core::Sequencer::Arrangement> getPreviewArrangement() const
    {
        return fixedArrangements[FixedArrangements::preview];
    }
    std::shared_ptr<Core::Sequencer::Arrangement> getCO5PreviewArrangement() const
    {
        return fixedArrangements[FixedArrangements::co5Preview];
    }
    std::weak_ptr<Core::Sequencer::Arrangement> getAnalyseArrangement() const
    {
        return fixedArrangements[FixedArrangements::analyse];
    }
    const FixedArrangements& getFixedArrangements() const noexcept { return fixedArrangements; }

    Parameters::GlobalParamSet* getGlobalParamSet() const noexcept { return globalParamSet.get(); }
    Playback::ParamSet& getPlaybackParamSet() noexcept { return playbackParamSet; }

    FavoritesManager* getFavoritesPresets() const noexcept { return favoritesPresets.get(); }
    FavoritesManager* getFavoritesMotions() const noexcept { return favoritesMotions.get(); }
    FavoritesManager* getFavoritesPlugins() const noexcept { return favoritesPlugins.get(); }
    FavoritesManager* getFavoritesChordSets() const noexcept { return favoritesChordSets.get(); }

    /** The "New Session" state taken at the end of construction. */
    const juce::MemoryBlock& getDefaultSnapshot() const noexcept { return session.getDefaultSnapshot(); }
    /** The host's state calls, for what they report. */
    const HostStateCalls& getHostStateCalls() const noexcept { return session.getHostCalls(); }

    //==============================================================================
    /** The chord preview length in beats from "globalPlayback_chordDuration". */
    double getChordPreviewDurationBeats() const;

    /** The key-binding zone of a track of the shown Create view, or -1. */
    int getCreateViewSlot (int index) const;

    /** The track index within the shown Create view of a key-binding zone, or -1. */
    int getCreateViewIndex (int zone) const;

    /** The Create page shows the circle of fifths. */
    bool isCreateTabFirstMode() const;

    /** "globalPlayback_syncToDaw" is on; audio thread too. */
    bool isSyncToDawEnabled() const;

    /** Whether the master track's chords are held back for the keys lock; any thread. */
    bool isKeysLockChordMuteOn() const noexcept { return parameterCallbacks.isKeysLockChordMuteOn(); }

    /** Whether the parameter's value belongs to the shared preferences. */
    bool isPreferenceParameter (const juce::String& id) const;

    /** The host's position; empty in the standalone application or without a play head. */
    std::optional<juce::AudioPlayHead::PositionInfo> getHostPosition() const;

    ::Quorel::Playback::Transport& getTransport() noexcept { return transport; }
    /** Hosted plug-ins: the known list and the building of instances. */
    pluginmanager::PluginManager* getPluginManager() const noexcept { return pluginManager.get(); }
    Core::Sampler::SoundBankLibrary& getSoundBankLibrary() noexcept { return *soundBankLibrary; }

    /** 2 to the power of "grid_size" times the length in quarter notes; a length of -1 stands for one
        bar of the transport's meter (0 when its denominator is 0). */
    double getGridLengthBeats (double length) const;

    /** Starts the transport just before its current position; with a track armed for recording,
        from the bar line at or before it, with a count-in. */
    void startTransport();

    /** Arms the track recorder for the track; refused while it is not idle. */
    void armRecording (unsigned int trackUid);

    /** The last take of the MIDI capture ("capture_midi"); empty when it holds no event. */
    std::shared_ptr<juce::MidiMessageSequence> getRecording() const { return midiCapture.getRecording(); }
    MidiSequenceRecorder& getMidiCapture() noexcept { return midiCapture; }

    /** Records live MIDI input into a track of the main arrangement. */
    ::Quorel::Playback::MidiTrackRecorder& getTrackRecorder() noexcept { return trackRecorder; }
    ::Quorel::Playback::Metronome& getMetronome() noexcept { return metronome; }

    int getChordSetListViewMode() const noexcept { return chordSetListViewMode; }
    void setChordSetListViewMode (int mode) noexcept { chordSetListViewMode = mode; }

    /** The voicing the "Extracted" voicing mode reproduces; kept by the project. Message thread. */
    void setExtractedVoicing (const Core::Sequencer::Voicing::Data& voicing);

    /** The track that takes live MIDI input; the main master track is stored as 0. */
    void setMidiInputTrack (unsigned int trackUid);
    unsigned int getMidiInputTrack() const noexcept { return liveInput.getMidiInputTrack(); }

    /** The user chord-set folder of the data folders, as the content library loads it. */
    juce::File getUserChordSetFolder() const;

    //==============================================================================
    /** Fills the empty slots with new fixed arrangements, then binds the record. */
    void ensureFixedArrangements (FixedArrangements& arrangements);
    void bindFixedArrangements (const FixedArrangements& arrangements);
    void unbindFixedArrangements();

    //==============================================================================
    // "New Session" and the steps a restore shares with the editor; message thread.

    /** Restores the default snapshot, keeping the default velocity, the bind octave and every value
        the shared preferences hold. */
    void resetToDefaultSettings();

    /** Sets each preference parameter the preferences hold, and the default instrument of the main
        tracks' engines when the preferences say. */
    void applyPreferencesToParameters();

    /** Copies the transport's meter into "time_sig_num" and "time_sig_den"; nothing in the standalone
        application, or when "time_sig_den" offers no such denominator. */
    void syncTimeSignatureParameters();

    /** Held by a state restore for its whole duration; the audio callback only try-enters it. */
    juce::CriticalSection& getStateLock() noexcept { return stateLock; }

    //==============================================================================
    // The page states and the models that follow them; message thread.
    State::Browse& getBrowse() noexcept { return browse; }
    State::Create& getCreate() noexcept { return create; }

    /** Empty while the fixed arrangements are unbound. */
    std::shared_ptr<State::CreateArrangementManager> getCreateArrangementManager() const { return createSections; }

    Bind::Model& getBindModel() noexcept { return bindModel; }
    /** The one clip selection that every page shows and edits. */
    UI::Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>& getClipSelection() noexcept
    {
        return clipSelection;
    }

    /** Built anew by every restore of a project; the live playback engine reports to it. */
    Suggest::Model* getSuggestModel() const noexcept { return suggestModel.get(); }

    /** The chord suggestions the suggest pop-up shows. */
    std::shared_ptr<Core::Sequencer::Arrangement> getSuggestArrangement() const;
    Suggest::ParamSet& getSuggestParamSet() noexcept { return suggestParamSet; }

    /** Key states may be written from any thread. */
    KeyboardStateManager& getKeyboardStateManager() noexcept { return keyboardStateManager; }

    /** The playback engines of the main arrangement; empty while the fixed arrangements are rebuilt.
        On the message thread, or holding it, no lock is taken; elsewhere the processor's lock is
        held only to copy the pointer. */
    std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> getPlaybackEngineManager() const;

    /** Remaps live keys onto the scale or the current chord; shared with live playback. */
    ::Quorel::Playback::KeysLock& getKeysLock() noexcept { return keysLock; }
    State::AllScalesFilters* getAllScalesFilters() const noexcept { return allScalesFilters.get(); }
    State::FretboardModel& getFretboardModel() noexcept { return fretboardModel; }

    /** Live sync with the other instances; exists from the end of construction on. */
    Sync::SyncManager* getSyncManager() const noexcept { return syncManager.get(); }

    /** Clip, track and chord previews, bound keys and the live MIDI input. */
    ::Quorel::Playback::LivePlaybackEngine& getLivePlaybackEngine() noexcept { return liveEngine; }

    //==============================================================================
    // User presets and chord-set files; message thread.
    PresetManager* getPresetManager() const noexcept { return presetManager.get(); }

    /** The folder "User" of the preset folder, created when missing. */
    juce::File getUserPresetFolder() const;

    /** Writes the chords of the clips of an arrangement (its whole master track when clipUids is
        empty) as a chord-set file; a file that cannot be written is reported with an alert. */
    void saveChordSetFile (const juce::File& file, unsigned int arrangementUid, std::vector<unsigned int> clipUids);

    /** Saves the master track of "analyse" (1), "arrange" (2) or "chord_set" (3). */
    void exportChordSet (const juce::File& file, int source);

    /** Copies a chord-set file into the user chord-set folder or its sub-folder. */
    bool importChordSetFile (const juce::File& file, const juce::String& subFolder);

    /** Copies the chord-set files of a folder into the user folder's sub-folder of its name. */
    bool importChordSetFolder (const juce::File& folder);

    static constexpr const char* presetExtension = ".q3p";
    static constexpr const char* chordSetWriteFailedTitle = "Failed to create Chord Set XML file";
    static constexpr const char* preferencesWriteFailedTitle = "Failed to save the preferences";

    //==============================================================================
    // Recording into tracks, the live-input target and the exports; message thread.

    /** What the live-input target names; the kind is its low 32 bits, the track uid its high 32. */
    enum LiveInputKind : std::uint32_t
    {
        noLiveInput = 0,
        recordedTrackInput = 1,
        chosenTrackInput = 2
    };

    static constexpr std::uint32_t liveInputTargetKind (std::uint64_t target) noexcept
    {
        return (std::uint32_t) (target & 0xffffffffu);
    }
    static constexpr unsigned int liveInputTargetUid (std::uint64_t target) noexcept
    {
        return (unsigned int) (target >> 32);
    }
    std::uint64_t getLiveInputTarget() const noexcept { return liveInput.getTarget(); }

    /** The callback armRecording hands to the track recorder: it posts the take to the message
        thread, where it is written into its track unless the processor is gone. */
    MidiSequenceRecorder::SegmentsCallback createRecordingCallback();

    /** Stops the track recorder (a running take is then delivered) and updates the live-input target. */
    void stopRecording();

    /** Points live MIDI at the track being recorded while armed or recording, else at the chosen
        live-input track. */
    void updateLiveInputTarget();

    /** Renders the main arrangement to a WAV file on the "Export Thread". False, and nothing
        started, while an export runs or when the tempo is not positive. progress and finished are
        called on the message thread. */
    bool startExport (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                      ExportThread::FinishedCallback finished = {});

    /** An audio export has started and its end steps have not yet run. */
    bool isExportRunning() const noexcept { return audioExport.isRunning(); }

    /** Writes the notes of the main arrangement as a type-1 MIDI file; false when there is nothing
        to export or the file cannot be written. */
    bool exportMidiFile (const MidiExportSettings& settings);

private:
    /** Makes sure the process-wide music-theory tables exist; loads each at most once per process. */
    struct MusicTheoryTables
    {
        MusicTheoryTables();
    };

    static BusesProperties makeBusesProperties (const Edition&);

    void registerParameters();

    /** Holds the message thread while a host builds the processor on a thread of its own (the VST3
        wrapper on Linux runs the framework's message thread apart from the host's): the timers and
        posted calls the parts start must not run on the half-built processor. */
    struct ConstructionHold
    {
        ConstructionHold();
        std::optional<juce::MessageManagerLock> messageThread;
    };
    ConstructionHold constructionHold;

    const Edition edition;
    const EditorFactory editorFactory;

    // Shared with the global records' callbacks, which may be copied out of the processor.
    std::shared_ptr<Parameters::GlobalTransformEdits> globalTransformEdits;
    std::unique_ptr<Parameters::GlobalParamSet> globalParamSet;
    std::unique_ptr<ProcessorParameters> processorParameters;
    juce::Array<Core::Parameters::ParamData> preferenceBackedRecords;
    MusicTheoryTables musicTheoryTables;
    int chordSetListViewMode = 0;
    Core::Sequencer::UndoManager undoManager {30000, 30};
    std::unique_ptr<Core::Data::DataLibrary> dataLibrary;
    Core::Data::ExpressionSets patternLibrary;
    std::unique_ptr<Core::Sequencer::Project> project;
    // After the project, so that the selection lets go of its clips first.
    UI::Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>> clipSelection;
    FixedArrangements fixedArrangements;
    Core::Parameters::ParameterManager parameterManager;
    juce::TimeSliceThread fileWatcherThread {"File Watcher"};
    Preferences preferences;
    std::unique_ptr<FavoritesManager> favoritesPresets, favoritesMotions, favoritesPlugins, favoritesChordSets;
    Playback::ParamSet playbackParamSet;
    Suggest::ParamSet suggestParamSet;
    std::unique_ptr<Core::Sampler::SoundBankLibrary> soundBankLibrary;
    juce::MidiKeyboardState keyboardState;

    //==============================================================================
    // The page states and what follows them.
    void bindStateModels();

    State::Browse browse;
    State::Create create;
    std::shared_ptr<State::CreateArrangementManager> createSections;
    BrowseFollower browseFollower {*this};
    BindHost bindHost {*this};
    Bind::Model bindModel;
    KeyboardStateManager keyboardStateManager;
    BindPageListener bindPageListener {*this};
    ChordLengthUpdate chordLengthUpdate {*this, browseTracks};
    BrowseTrackManagers browseTracks {*this};
    const bool standalone;
    ::Quorel::Playback::Transport transport {standalone};
    Core::Analysis::MidiAnalyser midiAnalyser {&undoManager};
    DetectionSwitches detectionSwitches {parameterManager};
    std::unique_ptr<Core::Analyser::Impl::AudioAnalyser> audioAnalyser;
    AudioRecordingUpdate audioRecordingUpdate {*this, detectionSwitches};
    std::unique_ptr<Suggest::AutoDetectMode> arrangementAutoDetect;
    std::unique_ptr<pluginmanager::PluginManager> pluginManager;
    std::unique_ptr<Suggest::AutoDetectMode> analysisAutoDetect;
    std::unique_ptr<DetectionChordSetManager> detectionChordSetManager;

    /** Replaced only under the state lock, so the parameter callbacks of the audio thread never meet
        a model being destroyed. */
    std::unique_ptr<Suggest::Model> suggestModel;
    void buildSuggestModel();
    std::shared_ptr<Suggest::AutoDetectMode::ResultList> lastAnalyseResults;
    // The detection source the parameter callbacks last saw; a restore sets the restored one.
    std::atomic<int> lastRecordingMode {-1};

    //==============================================================================
    // The playback engines, wired by the functions below.
    void rebuildEngineManager();
    void releaseEngineManager();

    EngineHost engineHost {*this};
    mutable std::mutex engineManagerMutex;
    std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> engineManager;
    ::Quorel::Playback::KeysLock keysLock {keyboardStateManager,
                                           browse,
                                           bindModel,
                                           {[this] { return fixedArrangements[FixedArrangements::arrange]; },
                                            [this] { return fixedArrangements[FixedArrangements::scaleChordSet]; }}};

    // The metronome and the MIDI recorders.

    ::Quorel::Playback::Metronome metronome;
    MidiSequenceRecorder midiCapture;
    ::Quorel::Playback::MidiTrackRecorder trackRecorder;
    TransportFollower transportFollower {*this};
    Core::Sequencer::ScopedObserver<TransportFollower, ::Quorel::Playback::Transport> transportRegistration {
        transportFollower, transport};

    // The live playback engine, wired by the functions below.

    LiveHost liveHost {*this, bindHost};
    ::Quorel::Playback::LivePlaybackEngine liveEngine {liveHost};
    LivePlaybackFollower livePlaybackFollower {*this};
    Core::Sequencer::ScopedObserver<LivePlaybackFollower, ::Quorel::Playback::LivePlaybackEngine> liveRegistration {
        livePlaybackFollower, liveEngine};
    LiveBoundKeysFollower liveBoundKeysFollower {liveEngine};
    Core::Sequencer::ScopedObserver<LiveBoundKeysFollower, Bind::Model> liveBoundKeysRegistration {
        liveBoundKeysFollower, bindModel};

    juce::CriticalSection stateLock;
    juce::CriticalSection prepareLock;
    SavedSession session {{.processor = *this,
                           .stateLock = stateLock,
                           .parameters = parameterManager,
                           .processorParameters = processorParameters,
                           .preferenceBackedRecords = preferenceBackedRecords,
                           .playbackParamSet = playbackParamSet,
                           .suggestParamSet = suggestParamSet,
                           .preferences = preferences,
                           .undoManager = undoManager,
                           .project = *project,
                           .dataLibrary = *dataLibrary,
                           .soundBankLibrary = *soundBankLibrary,
                           .fixedArrangements = fixedArrangements,
                           .clipSelection = clipSelection,
                           .transport = transport,
                           .liveEngine = liveEngine,
                           .browse = browse,
                           .create = create,
                           .fretboardModel = fretboardModel,
                           .bindModel = bindModel,
                           .createSections = createSections,
                           .browseTracks = browseTracks,
                           .bindStateModels = [this] { bindStateModels(); },
                           .suggestModel = suggestModel,
                           .arrangementAutoDetect = arrangementAutoDetect,
                           .analysisAutoDetect = analysisAutoDetect,
                           .lastRecordingMode = lastRecordingMode,
                           .syncManager = syncManager,
                           .presetManager = presetManager,
                           .globalTransformEdits = globalTransformEdits}};

    //==============================================================================
    // Live sync, the all-scales filters and the fretboard.
    void createAllScalesFilters();
    void startLiveSync();
    void stopLiveSync();

    FilterParameters filterParameters {parameterManager};
    std::unique_ptr<State::AllScalesFilters> allScalesFilters;
    State::FretboardModel fretboardModel;
    LiveSyncHost liveSyncHost {*this};
    std::unique_ptr<Sync::SyncManager> syncManager;

    //==============================================================================
    // The parameter callbacks, and what they hand to the message thread.
    ChordMuteUpdate chordMuteUpdate {*this};
    ParameterCallbacks parameterCallbacks {{
        .processor = *this,
        .parameters = parameterManager,
        .lastRecordingMode = lastRecordingMode,
        .standalone = standalone,
        .detectionSwitches = detectionSwitches,
        .midiAnalyser = midiAnalyser,
        .audioAnalyser = *audioAnalyser,
        .audioRecordingUpdate = audioRecordingUpdate,
        .transport = transport,
        .metronome = metronome,
        .midiCapture = midiCapture,
        .globalTransformEdits = globalTransformEdits,
        .project = *project,
        .playbackParams = playbackParamSet,
        .suggestParams = suggestParamSet,
        .bindModel = bindModel,
        .chordLengthUpdate = chordLengthUpdate,
        .liveEngine = liveEngine,
        .keysLock = keysLock,
        .chordMuteUpdate = chordMuteUpdate,
        .audioCallback = audioCallback,
    }};

    //==============================================================================
    // Recording, the live-input target and the exports, wired by the functions below.
    LiveInputRouting liveInput {*this, engineManagerMutex, engineManager};
    /** prepareToPlay's steps, for a caller holding prepareLock. */
    void prepareParts (double sampleRate, int maximumExpectedSamplesPerBlock);
    AudioExport audioExport {*this,
                             transport,
                             prepareLock,
                             {[this] (double rate, int samples) { prepareParts (rate, samples); },
                              [this] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
                              { return audioCallback.renderExportBlock (buffer, midi); }}};

    // The audio callback and what only it keeps.
    AudioCallback audioCallback {{
        .processor = *this,
        .edition = edition,
        .standalone = standalone,
        .stateLock = stateLock,
        .prepareLock = prepareLock,
        .audioExport = audioExport,
        .parameters = parameterManager,
        .transport = transport,
        .project = *project,
        .keyboardState = keyboardState,
        .midiAnalyser = midiAnalyser,
        .audioAnalyser = *audioAnalyser,
        .liveEngine = liveEngine,
        .midiCapture = midiCapture,
        .trackRecorder = trackRecorder,
        .metronome = metronome,
        .engineMutex = engineManagerMutex,
        .engines = engineManager,
        .liveInput = liveInput,
    }};

    // The user presets: destroyed first, so the file watcher thread no longer calls them.
    std::unique_ptr<PresetManager> presetManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};

} // namespace Quorel::Plugin
