/*
 * Ties the plug-in's parts together and forwards the host's calls to them. The constructor
 * registers the parameters, creates the fixed arrangements, then builds the detection, suggestion,
 * preset and favourites helpers that depend on both, and starts the file watcher and live sync
 * last. Changing the arrangements goes through bindFixedArrangements, which releases everything
 * tied to the old set before it binds the analysers, state models and playback engines to the new
 * one. The engine manager is shared with the audio thread, so its pointer is swapped under a
 * mutex. Saving, restoring, exporting and recording are delegated to session, audioExport and
 * liveInput.
 */
#include "processor/PluginAudioProcessor.h"

#include "detection/DetectionChordSetManager.h"
#include "detection/audio/AudioAnalyserImpl.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/hosting/PluginManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"
#include "playback/sync/SyncManager.h"
#include "processor/export/MidiFileExport.h"
#include "processor/hosts/CreateViewZones.h"
#include "processor/parameters/GlobalParamSet.h"
#include "processor/parameters/GlobalTransformEdits.h"
#include "processor/parameters/ProcessorParameters.h"
#include "processor/preferences/DataFolders.h"
#include "processor/preferences/FavoritesManager.h"
#include "processor/presets/ChordSetFiles.h"
#include "processor/presets/PresetManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "state/create/CreateArrangementManager.h"
#include "state/scales/AllScalesFilters.h"
#include "state/suggest/Model.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"

#include <QuorelData.h>

#include <cmath>
#include <utility>

namespace Quorel::Plugin
{

namespace
{
namespace Ids = ParameterIds;

// These keys keep the four favourites lists apart, since their managers all share one preferences
// object.
constexpr const char* favoritesPresetsKey = "FavoritesPresets";
constexpr const char* favoritesMotionsKey = "FavoritesMotions";
constexpr const char* favoritesPluginsKey = "FavoritesPlugins";
constexpr const char* favoritesChordSetsKey = "FavoritesChordSets";

// Reads a choice parameter's current value as its integer index.
int choiceIndex (const Core::Parameters::ParameterManager& parameters, const juce::String& id)
{
    return Core::Parameters::ParameterManager::toInt (parameters.getValue (id));
}

// The page ids the live engine reads on the audio thread, made once so that reading them allocates nothing.
const juce::String mainTabsId (Ids::mainTabs), createModeId (Ids::createMode);
} // namespace

PluginAudioProcessor::MusicTheoryTables::MusicTheoryTables()
{
    Core::MusicTheory::ChordTypeData::loadBuiltIn();
    Core::MusicTheory::NotesData::loadBuiltIn();
    Core::MusicTheory::ScalesData::loadBuiltIn();
}

PluginAudioProcessor::BusesProperties PluginAudioProcessor::makeBusesProperties (const Edition& edition)
{
    // Both editions have the same two stereo buses, enabled by default; only the input's name
    // differs.
    return BusesProperties()
        .withInput (edition.inputBusName(), juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PluginAudioProcessor::ConstructionHold::ConstructionHold()
{
    // Takes the message thread only when a message manager exists and the caller is on another
    // thread. Without a manager, or on the message thread itself, nothing is held. The constructor
    // releases the hold as its last step.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && !messages->isThisTheMessageThread())
        messageThread.emplace();
}

// The order of the body matters. Parameters come before the arrangements, because binding those
// builds models that read parameter values. The arrangements come before the auto-detect modes and
// the detection manager, which work on their slots. Stored preferences are applied once all of
// these exist, and live sync starts after that.
PluginAudioProcessor::PluginAudioProcessor (Edition editionToUse, EditorFactory editorFactoryToUse) :
    juce::AudioProcessor (makeBusesProperties (editionToUse)), edition (editionToUse),
    editorFactory (std::move (editorFactoryToUse)),
    globalTransformEdits (std::make_shared<Parameters::GlobalTransformEdits>()),
    dataLibrary (Core::Data::DataLibrary::createWithBuiltInContent (DataFolders::getUserChordSetsFolder(), {})),
    project (std::make_unique<Core::Sequencer::Project> (undoManager, patternLibrary)),
    preferences (DataFolders::getPreferencesFile(), &fileWatcherThread),
    soundBankLibrary (std::make_unique<Core::Sampler::SoundBankLibrary> (
        QuorelData::sound_banks_json, (size_t) QuorelData::sound_banks_jsonSize, DataFolders::getSoundsFolder())),
    browse (Core::MusicTheory::ScalesData::loadBuiltIn(), *dataLibrary, undoManager,
            [this] { return parameterManager.getValue (Ids::chordSetLock) > 0.5f; }),
    create (Core::MusicTheory::ScalesData::loadBuiltIn(), browse), bindModel (*project, browse, bindHost),
    keyboardStateManager (bindModel, browse, [this] { return isCreateTabFirstMode(); }),
    // The application factory is set only by the standalone application's entry point.
    standalone (juce::JUCEApplicationBase::createInstance != nullptr),
    audioAnalyser (std::make_unique<Core::Analyser::Impl::AudioAnalyser>())
{
    showAlert = [this] (const juce::String& title, const juce::String& message)
    { session.showFailedToLoadAlert (title, message); };
    preferences.onSaveFailed = [this] (const juce::File& file)
    {
        // Checked when a save fails, not when the callback is set, since showAlert can be empty by
        // then.
        if (showAlert)
            showAlert (preferencesWriteFailedTitle,
                       "\"" + file.getFullPathName()
                           + "\" could not be written. Changed preferences last only until the program closes.");
    };

    // Start-up edits leave no undo record, and the preferences file is written once at the end.
    const Core::Sequencer::UndoManager::ScopedSuspend suspension (undoManager);
    const Preferences::ScopedSaveBatch savePreferencesOnce (preferences);

    pluginManager = std::make_unique<pluginmanager::PluginManager> (*this, DataFolders::getApplicationDataFolder());

    Core::MusicTheory::ChordsData::getInstance();
    Core::MusicTheory::ScalesData::getInstance();

    // Before any arrangement exists: placing a clip gives it a master transform.
    project->setTransformMaker (Core::Sequencer::makeTransform);
    browse.addListener (&browseFollower);

    registerParameters();

    // With every slot null, ensureFixedArrangements creates the whole set and binds it.
    FixedArrangements empty;
    ensureFixedArrangements (empty);
    liveEngine.observeArrangement (fixedArrangements[FixedArrangements::arrange]);
    browseTracks.rebuild();
    ensureGlobalVoicingTransform();

    // The destructor removes the listeners of these same ids, so both lists must change together.
    for (const auto* id : {Ids::mainTabs, Ids::createMode, Ids::sectionATrackType})
        parameterManager.addListener (id, &bindPageListener);
    parameterManager.addListener (Ids::chordSetLock, &browseTracks);

    // Taken before applyStoredPreferences runs, so the snapshot does not include what that call
    // changes.
    session.takeDefaultSnapshot();

    // Only created here; whether it is enabled follows the auto-detect parameter, which
    // buildSuggestModel reads below. The mode for the analyse slot is switched on directly.
    arrangementAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (fixedArrangements[FixedArrangements::arrange], this, &undoManager);
    arrangementAutoDetect->setAttachOnly (true);
    analysisAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (fixedArrangements[FixedArrangements::analyse], this, &undoManager);
    analysisAutoDetect->setEnabled (true);
    analysisAutoDetect->setAttachOnly (true);

    // The lambda looks the slot up at each call, so the manager gets the current analyse
    // arrangement even after a rebind.
    detectionChordSetManager = std::make_unique<DetectionChordSetManager> (
        undoManager, *dataLibrary, [this] { return fixedArrangements[FixedArrangements::analyse]; });
    // The first bindFixedArrangements ran before this manager existed and skipped it, so it has to
    // be told to observe here.
    detectionChordSetManager->observeCurrentArrangement();
    // Needs arrangementAutoDetect to exist, or the stored auto-detect setting would not reach it.
    buildSuggestModel();
    // Takes the parameters' value tree, so registerParameters must have run.
    presetManager =
        std::make_unique<PresetManager> (*this, *parameterManager.getValueTreeState(), DataFolders::getPresetsFolder(),
                                         presetExtension, fileWatcherThread);

    favoritesPresets = std::make_unique<FavoritesManager> (preferences, favoritesPresetsKey);
    favoritesMotions = std::make_unique<FavoritesManager> (preferences, favoritesMotionsKey);
    favoritesMotions->applyLegacyMotionFavoriteAliases (patternLibrary);
    favoritesPlugins = std::make_unique<FavoritesManager> (preferences, favoritesPluginsKey);
    favoritesChordSets = std::make_unique<FavoritesManager> (preferences, favoritesChordSetsKey);

    fileWatcherThread.startThread();
    session.applyStoredPreferences();
    // Comes after the stored preferences, because it reads the autoSync parameter once to decide
    // whether to follow.
    startLiveSync();
    allScalesFilters->start();
    // Lets the message thread go if this constructor had to take it.
    constructionHold.messageThread.reset();
}

// Work that can still call in stops first: session, export, posted calls, live sync and pending
// updates. The listeners follow, and the arrangements are unbound last, while the members that
// refer to them are still alive.
PluginAudioProcessor::~PluginAudioProcessor()
{
    session.stopKeeping();
    // A running export gives up its waits and stops here, before posted calls lose the processor.
    audioExport.stop();
    // Calls posted earlier find the processor gone from here on.
    masterReference.clear();
    stopLiveSync();
    globalTransformEdits->close();
    // A pending update would otherwise run on a processor that is being taken apart.
    chordLengthUpdate.cancelPendingUpdate();
    browseTracks.cancelPendingUpdate();
    for (const auto* id : {Ids::mainTabs, Ids::createMode, Ids::sectionATrackType})
        parameterManager.removeListener (id, &bindPageListener);
    parameterManager.removeListener (Ids::chordSetLock, &browseTracks);
    browseTracks.reset();
    browse.removeListener (&browseFollower);
    // Releases the playback engines, create sections and analyse binding before the members are
    // destroyed.
    unbindFixedArrangements();
}

//==============================================================================
void PluginAudioProcessor::registerParameters()
{
    processorParameters = std::make_unique<ProcessorParameters> (preferences);
    auto& own = *processorParameters;
    globalParamSet = std::make_unique<Parameters::GlobalParamSet>();
    // Callbacks are installed in the records before makeParameterList gathers them for
    // createParameters.
    parameterCallbacks.install (own, *globalParamSet);
    preferenceBackedRecords = own.getPreferenceBackedRecords();

    createAllScalesFilters();
    juce::Array<Core::Parameters::ParamData> filterRecords;
    // The scale filters bring their own records, which join the one list all parameters are
    // created from.
    State::AllScalesFilters::defineParameters (filterRecords, Core::MusicTheory::ScalesData::loadBuiltIn());

    auto list = own.makeParameterList (*globalParamSet, playbackParamSet, suggestParamSet, filterRecords);
    parameterManager.createParameters (list, *this, stateTreeType, nullptr);

    // These callbacks only store atomics the audio thread reads, so they run there, once per
    // block; every other callback edits models or posts work and runs on the message thread.
    using PlaybackSet = Playback::ParamSet;
    // Each id must belong to a parameter created above. A callback that does more than store an
    // atomic must not be added here.
    for (const auto& id :
         {own.power.id, own.hostBypass.id, own.metronomeEnabled.id, own.captureMidi.id, own.detectSensitivity.id})
        parameterManager.runCallbackOnAudioThread (id);
    for (const auto index : {PlaybackSet::playQuantize, PlaybackSet::playQuantizeTo, PlaybackSet::retrigger,
                             PlaybackSet::latch, PlaybackSet::chordsOnly})
        parameterManager.runCallbackOnAudioThread (playbackParamSet.getParam (index).id);

    // Needs the filter parameters, which exist only after createParameters.
    allScalesFilters->attachToParameters();
}

void PluginAudioProcessor::ensureGlobalVoicingTransform() { parameterCallbacks.ensureGlobalVoicingTransform(); }

// The index is ignored, as there is one program. The fallback also covers calls made before the
// constructor has built the preset manager, and a current preset that only carries the placeholder
// name.
const juce::String PluginAudioProcessor::getProgramName (int)
{
    // Hosts and validators show it as the name of the one program.
    if (presetManager != nullptr)
        if (const auto& name = presetManager->getCurrentPreset().getName();
            name.isNotEmpty() && name != PresetManager::noPresetName)
            return name;
    return "Default";
}

juce::AudioProcessorParameter* PluginAudioProcessor::getBypassParameter() const
{
    // The host's bypass control and the processor thus share one parameter, whose callback runs on
    // the audio thread.
    return parameterManager.getHostParameter (Ids::hostBypass);
}

//==============================================================================
void PluginAudioProcessor::ensureFixedArrangements (FixedArrangements& arrangements)
{
    // Fills only the null slots, in the caller's own struct. A set that already holds arrangements
    // keeps them and gets just the missing ones, each with a master track named by its
    // description.
    for (size_t slot = 0; slot < arrangements.slots.size(); ++slot)
    {
        if (arrangements.slots[slot] != nullptr)
            continue;

        const auto& description = FixedArrangements::descriptions[slot];
        Core::Sequencer::ArrangementOptions options;
        options.identifier = description.identifier;
        options.serialize = description.serialize;
        options.applyMotionGlobalTransform = description.applyMotionGlobalTransform;

        const auto unrecorded = Core::Sequencer::ActionContext::allClear();
        auto arrangement = project->createArrangement (options, unrecorded);

        Core::Sequencer::TrackOptions master;
        master.isMaster = true;
        master.name = description.masterTrackName;
        arrangement->createTrack (master, unrecorded);

        arrangements.slots[slot] = std::move (arrangement);
    }

    // Runs even when no slot was missing, so a complete set is bound here too.
    bindFixedArrangements (arrangements);
}

// The argument must not be the fixedArrangements member itself: unbinding empties that member
// before the copy is made.
void PluginAudioProcessor::bindFixedArrangements (const FixedArrangements& arrangements)
{
    unbindFixedArrangements();
    fixedArrangements = arrangements;

    // The MIDI and audio analysers both work on the analyse slot, so they always share one
    // arrangement.
    midiAnalyser.setArrangement (fixedArrangements[FixedArrangements::analyse]);
    audioAnalyser->setArrangement (fixedArrangements[FixedArrangements::analyse]);

    // Null during the constructor's first binding, which then does this step itself.
    if (detectionChordSetManager != nullptr)
        detectionChordSetManager->observeCurrentArrangement();

    bindStateModels();
    rebuildEngineManager();
    keysLock.bindToProject (*project);
}

// The users of the arrangements let go first, engines before models, and the slots are emptied
// last. Calling it again when nothing is bound does no harm, which the destructor and
// bindFixedArrangements can rely on.
void PluginAudioProcessor::unbindFixedArrangements()
{
    releaseEngineManager();
    createSections.reset();
    if (detectionChordSetManager != nullptr)
        detectionChordSetManager->unbindArrangement();

    fixedArrangements = {};
}

void PluginAudioProcessor::requestAlert (const juce::MessageBoxOptions& options, std::function<void (int)> done)
{
    // Without an openAlert handler the request is dropped and done is not called.
    if (openAlert)
        openAlert (options, std::move (done));
}

void PluginAudioProcessor::setAnalyseResults (std::shared_ptr<Suggest::AutoDetectMode::ResultList> results,
                                              bool selectFirst)
{
    // An empty ranking leaves the earlier results in place; clearAnalyseResults is the way to
    // remove them.
    if (results == nullptr || results->empty())
        return;

    lastAnalyseResults = results;
    // A ranking that keeps the selected scale (of restored chords) still gives a session without one the best.
    browse.setAnalyseResults (results, selectFirst || browse.getSelectedScale() == nullptr);
}

void PluginAudioProcessor::clearAnalyseResults()
{
    // Both copies go together, the one kept here and the one browse shows.
    lastAnalyseResults.reset();
    browse.clearAnalyseResults();
}

//==============================================================================
double PluginAudioProcessor::getChordPreviewDurationBeats() const
{
    const auto& record = playbackParamSet.getParam (Playback::ParamSet::chordDuration);
    const int index = choiceIndex (parameterManager, record.id);
    // The choices are not evenly spaced: index 0 is half a beat and 9 is sixteen beats, while
    // those between stand for their own number, so 1 gives 1.0 and 8 gives 8.0.
    if (index == 0)
        return 0.5;
    if (index == 9)
        return 16.0;
    return static_cast<double> (index);
}

int PluginAudioProcessor::getCreateViewSlot (int index) const
{
    return CreateViewZones::slotOf (parameterManager, index);
}

int PluginAudioProcessor::getCreateViewIndex (int zone) const
{
    return CreateViewZones::indexOf (parameterManager, zone);
}

bool PluginAudioProcessor::isCreateTabFirstMode() const
{
    // Uses the ready-made ids because this can run on the audio thread, where building a string
    // from the constants could allocate.
    return choiceIndex (parameterManager, mainTabsId) == 1 && choiceIndex (parameterManager, createModeId) == 0;
}

bool PluginAudioProcessor::isSyncToDawEnabled() const
{
    return parameterManager.getValue (playbackParamSet.getParam (Playback::ParamSet::syncToDaw).id) > 0.5f;
}

bool PluginAudioProcessor::isPreferenceParameter (const juce::String& id) const
{
    // Has to come before the loop: bindZone is one of the playback records, so the loop would
    // accept it.
    if (id == playbackParamSet.getParam (Playback::ParamSet::bindZone).id)
        return false;

    for (const auto& record : playbackParamSet.getParams())
        if (record.id == id)
            return true;

    // The list was collected once, in registerParameters.
    for (const auto& record : preferenceBackedRecords)
        if (record.id == id)
            return true;

    return false;
}

std::optional<juce::AudioPlayHead::PositionInfo> PluginAudioProcessor::getHostPosition() const
{
    auto* hostPlayHead = getPlayHead();
    // The standalone application has no host to follow, so it gives no position even when a play
    // head is set.
    if (hostPlayHead == nullptr || standalone)
        return std::nullopt;
    if (const auto position = hostPlayHead->getPosition())
        return *position;
    return std::nullopt;
}

double PluginAudioProcessor::getGridLengthBeats (double length) const
{
    const double exponent = parameterManager.getValue (Ids::gridSize);
    // A length of -1 asks for one bar of the current time signature. Callers pass exactly -1.0, so
    // the comparison is exact.
    if (length == -1.0)
    {
        const auto signature = transport.getTimeSignature();
        // Avoids dividing by zero. startTransport takes a grid of 0 as no grid and leaves the
        // position alone.
        if (signature.denominator == 0)
            return 0.0;
        // The bar in quarter notes: 6/8 gives 4 / 8 * 6 = 3, and 4/4 gives 4.
        length = 4.0 / signature.denominator * signature.numerator;
    }
    // The grid parameter is a power of two: with a bar of 4, an exponent of -1 gives 2, 0 gives 4
    // and 1 gives 8.
    return std::pow (2.0, exponent) * length;
}

void PluginAudioProcessor::startTransport()
{
    // Anything but an armed recorder is plain playback, without count-in or bar alignment.
    if (trackRecorder.getState() != ::Quorel::Playback::MidiTrackRecorder::armed)
    {
        transport.start (::Quorel::Playback::Transport::startOffset);
        return;
    }

    // A take starts on a bar line of the grid, after a count-in.
    const double position = transport.getCurrentPositionInQuarterNotes();
    const double grid = getGridLengthBeats (-1.0);
    if (grid > 0.0)
    {
        // Rounds down to the line at or before the position: at 9.5 with a grid of 4, floor
        // (2.375) * 4 = 8.
        const double barLine = std::floor (position / grid) * grid;
        // A position within a thousandth of a quarter note of the line counts as on it, so
        // rounding errors cause no jump.
        if (std::abs (position - barLine) > 0.001)
            transport.setTransportPosition (barLine);
    }
    transport.startWithCountIn();
}

void PluginAudioProcessor::setExtractedVoicing (const Core::Sequencer::Voicing::Data& voicing)
{
    if (project != nullptr)
        project->setExtractedVoicing (voicing);
}

void PluginAudioProcessor::setMidiInputTrack (unsigned int trackUid) { liveInput.setMidiInputTrack (trackUid); }

//==============================================================================
void PluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // An export holding the lock prepares at this format when it ends.
    audioExport.setHostFormat (sampleRate, maximumExpectedSamplesPerBlock);
    // Only tries the lock, so the host's call never waits for an export. The format must be handed
    // over before this, or an export holding the lock could end without knowing it.
    const juce::ScopedTryLock prepare (prepareLock);
    if (!prepare.isLocked())
        return;

    prepareParts (sampleRate, maximumExpectedSamplesPerBlock);
}

void PluginAudioProcessor::prepareParts (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    pluginManager->setSampleRateAndBlockSize (sampleRate, maximumExpectedSamplesPerBlock);
    audioCallback.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    const auto input = layouts.getMainInputChannelSet();
    // The MIDI edition also runs with its side chain switched off; the audio edition needs an
    // input to pass through. Input and output may differ, so mono in with stereo out is accepted.
    const bool inputAccepted = isMonoOrStereo (input) || (!edition.isAudioEdition() && input.isDisabled());
    return inputAccepted && isMonoOrStereo (layouts.getMainOutputChannelSet());
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    audioCallback.process (buffer, midi);
}

//==============================================================================
juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    // A host may open the editor right after a restore its thread could only queue.
    session.runQueuedRestore();
    // Without a factory the processor runs without an editor.
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData) { session.save (destData); }

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    session.restoreNow (data, sizeInBytes);
}

void PluginAudioProcessor::postStateRestore (const void* data, int sizeInBytes) { session.post (data, sizeInBytes); }

//==============================================================================
void PluginAudioProcessor::buildSuggestModel()
{
    // Destroys the old model before the new one is built; assigning alone would let both exist for
    // a while.
    suggestModel.reset();
    suggestModel = std::make_unique<Suggest::Model> (
        *project, *dataLibrary, browse, [this] { return parameterManager.getValue (Ids::suggestOpen) != 0.0f; });

    // Reads a suggestion parameter's current value. The new model knows none of these settings, so
    // they are copied into it below.
    const auto valueOf = [this] (Suggest::ParamSet::Index index)
    { return parameterManager.getValue (suggestParamSet.getParam (index).id); };

    suggestModel->setMode (Core::Parameters::ParameterManager::toInt (valueOf (Suggest::ParamSet::mode)));
    suggestModel->setLive (valueOf (Suggest::ParamSet::live) != 0.0f);
    suggestModel->setMinimizeMovement (valueOf (Suggest::ParamSet::minimizeMovement) != 0.0f);
    if (arrangementAutoDetect != nullptr)
        arrangementAutoDetect->setEnabled (valueOf (Suggest::ParamSet::autoDetect) != 0.0f);
}

std::shared_ptr<Core::Sequencer::Arrangement> PluginAudioProcessor::getSuggestArrangement() const
{
    return suggestModel != nullptr ? suggestModel->getArrangement() : nullptr;
}

void PluginAudioProcessor::bindStateModels()
{
    const auto& main = fixedArrangements[FixedArrangements::arrange];
    // As in buildSuggestModel, the old object goes before its successor is constructed.
    createSections.reset();
    // The lambdas read the parameters when called, so a later change of tab, voicing or chord
    // duration needs no rebuild.
    createSections = std::make_shared<State::CreateArrangementManager> (State::CreateArrangementManager::Services {
        *project, undoManager, Core::MusicTheory::ScalesData::loadBuiltIn(), browse, create,
        [this] { return choiceIndex (parameterManager, Ids::mainTabs) == 1; },
        [this] { return getChordPreviewDurationBeats(); }, dataLibrary.get(),
        [this] { return choiceIndex (parameterManager, Ids::secScaleVoicing); },
        [this] { return parameterManager.getValue (Ids::neoRiemannianMinimizeMovement) != 0.0f; }});
    createSections->attachArrangements (
        main, project->getArrangements(),
        Core::Sampler::makeInternalInstrumentId (Core::Sampler::SoundBankLibrary::defaultSoundId));
    bindModel.observeMasterTrack (main);
}

//==============================================================================
std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> PluginAudioProcessor::getPlaybackEngineManager() const
{
    // Only the message thread replaces the manager, so a thread holding it reads the pointer without
    // the mutex the audio callback tries: a host's save, descheduled there, would cost it its engines.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        return engineManager;

    // Copies the shared pointer under the mutex, so the caller's copy stays valid even if the
    // manager is replaced right after.
    const std::lock_guard<std::mutex> lock (engineManagerMutex);
    return engineManager;
}

void PluginAudioProcessor::rebuildEngineManager()
{
    releaseEngineManager();

    const auto& main = fixedArrangements[FixedArrangements::arrange];
    // With no main arrangement there is nothing to play, and the processor stays without an engine
    // manager.
    if (main == nullptr)
        return;

    // Built before the mutex is taken, so the audio callback is not shut out during the
    // construction.
    auto fresh = std::make_shared<::Quorel::Playback::PlaybackEngineManager> (engineHost, &undoManager, main,
                                                                              !session.defersEngineSequences());
    {
        const std::lock_guard<std::mutex> lock (engineManagerMutex);
        // The manager is prepared and given the armed track and the chord mute before the pointer
        // is published. Once the mutex is free, the audio thread may use it, so settings made
        // later could miss its first block.
        audioCallback.prepareEngines (*fresh);
        fresh->setArmedTrackUid (liveInputTargetUid (liveInput.getTarget()));
        fresh->setMasterTrackSequenceSuppressed (parameterCallbacks.isKeysLockChordMuteOn());
        engineManager = std::move (fresh);
    }
}

void PluginAudioProcessor::releaseEngineManager()
{
    // Declared outside the locked scope, so that the manager outlives the lock and its destructor
    // does not run while the mutex is held.
    std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> released;
    {
        const std::lock_guard<std::mutex> lock (engineManagerMutex);
        released = std::move (engineManager);
    }
    // Destroyed here, on the message thread, after the audio thread can no longer reach it.
}

//==============================================================================
void PluginAudioProcessor::armRecording (unsigned int trackUid) { liveInput.arm (trackUid); }

//==============================================================================

void PluginAudioProcessor::createAllScalesFilters()
{
    // registerParameters calls this before it defines the filter records, and attaches the object
    // once the parameters exist.
    allScalesFilters =
        std::make_unique<State::AllScalesFilters> (filterParameters, Core::MusicTheory::ScalesData::loadBuiltIn());
}

void PluginAudioProcessor::startLiveSync()
{
    syncManager = std::make_unique<Sync::SyncManager> (liveSyncHost);
    syncManager->setFollowEnabled (parameterManager.getValue (Ids::autoSync) > 0.5f);
    browse.addListener (&liveSyncHost);
}

void PluginAudioProcessor::stopLiveSync()
{
    // The listener goes first, so no change in browse reaches the sync host while the manager is
    // being destroyed.
    browse.removeListener (&liveSyncHost);
    syncManager.reset();
}

//==============================================================================
// The restore's own steps and "New Session".
void PluginAudioProcessor::syncTimeSignatureParameters() { session.syncTimeSignatureParameters(); }

void PluginAudioProcessor::applyPreferencesToParameters() { session.applyPreferencesToParameters(); }

void PluginAudioProcessor::resetToDefaultSettings() { session.resetToDefaultSettings(); }

//==============================================================================
// User presets and chord-set files.
juce::File PluginAudioProcessor::getUserPresetFolder() const
{
    // Gives an empty File while the preset manager has not been built.
    return presetManager != nullptr ? presetManager->getUserPresetFolder() : juce::File();
}

juce::File PluginAudioProcessor::getUserChordSetFolder() const { return dataLibrary->userFolder; }

void PluginAudioProcessor::saveChordSetFile (const juce::File& file, unsigned int arrangementUid,
                                             std::vector<unsigned int> clipUids)
{
    const auto arrangement = project->getArrangement (arrangementUid);
    // A failed save is reported by the alert's title alone, with no message text.
    if (!ChordSetFiles (getUserChordSetFolder()).save (*dataLibrary, file, arrangement.get(), std::move (clipUids))
        && showAlert)
        showAlert (chordSetWriteFailedTitle, {});
}

void PluginAudioProcessor::exportChordSet (const juce::File& file, int source)
{
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement;
    // Source 1 is the analyse arrangement, 2 the main one and 3 the chord set. Any other number,
    // or an arrangement that is gone, exports nothing and shows no alert.
    if (source == 1)
        arrangement = getAnalyseArrangement().lock();
    else if (source == 2)
        arrangement = fixedArrangements[FixedArrangements::arrange];
    else if (source == 3)
        arrangement = fixedArrangements[FixedArrangements::chordSet];

    // Passes the uid, which saveChordSetFile resolves through the project again, and an empty list
    // of clips.
    if (arrangement != nullptr)
        saveChordSetFile (file, arrangement->getUid(), {});
}

bool PluginAudioProcessor::importChordSetFile (const juce::File& file, const juce::String& subFolder)
{
    return ChordSetFiles (getUserChordSetFolder()).importFile (file, subFolder);
}

bool PluginAudioProcessor::importChordSetFolder (const juce::File& folder)
{
    return ChordSetFiles (getUserChordSetFolder()).importFolder (folder);
}

//==============================================================================
// Recording into tracks, the live-input target and the exports.
MidiSequenceRecorder::SegmentsCallback PluginAudioProcessor::createRecordingCallback()
{
    return liveInput.createRecordingCallback();
}

void PluginAudioProcessor::stopRecording() { liveInput.stop(); }

void PluginAudioProcessor::updateLiveInputTarget() { liveInput.update(); }

bool PluginAudioProcessor::startExport (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                                        ExportThread::FinishedCallback finished)
{
    return audioExport.start (settings, std::move (progress), std::move (finished));
}

bool PluginAudioProcessor::exportMidiFile (const MidiExportSettings& settings)
{
    const auto* main = getMainArrangement();
    // Returns false without a main arrangement; otherwise the result is that of the export, which
    // also receives the current loop points.
    return main != nullptr
           && MidiFileExport::exportArrangement (*main, transport.getLoopPointsInQuarterNotes(), settings);
}

} // namespace Quorel::Plugin
