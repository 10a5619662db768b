#include "processor/PluginAudioProcessor.h"

#include "playback/sampler/InternalInstrumentId.h"
#include "processor/StateRestoreHooks.h"
#include "processor/export/MidiFileExport.h"
#include "processor/preferences/DataFolders.h"
#include "processor/presets/ChordSetFiles.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/expression/ExpressionTransform.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/MotionTransform.h"
#include "transforms/motion/Passages.h"
#include "transforms/voicing/VoicingTransform.h"

#include <QuorelData.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace Quorel::Plugin
{

namespace
{
namespace Ids = ParameterIds;

constexpr const char* favoritesPresetsKey = "FavoritesPresets";
constexpr const char* favoritesMotionsKey = "FavoritesMotions";
constexpr const char* favoritesPluginsKey = "FavoritesPlugins";
constexpr const char* favoritesChordSetsKey = "FavoritesChordSets";

constexpr const char* sequencerChild = "Sequencer";
constexpr const char* projectProperty = "Project";
constexpr const char* playbackProperty = "Playback";
constexpr const char* transportProperty = "Transport";
// The keyboard state owner of the notes the playback engines sound.
constexpr int soundingKeyOwner = 2;
constexpr const char* onboardingProperty = "Onboarding_Shown";

constexpr const char* failedToLoadTitle = "Failed to load";
constexpr const char* failedToLoadMessage =
    "Unfortunately, some of the data appears to have been stored incorrectly and could not be loaded.\n\n"
    "Please consider reverting to an earlier version of your preset or project.";

int choiceIndex (const Core::Parameters::ParameterManager& parameters, const juce::String& id)
{
    return Core::Parameters::ParameterManager::toInt (parameters.getValue (id));
}
} // namespace

PluginAudioProcessor::MusicTheoryTables::MusicTheoryTables()
{
    Core::MusicTheory::ChordTypeData::loadBuiltIn();
    Core::MusicTheory::NotesData::loadBuiltIn();
    Core::MusicTheory::ScalesData::loadBuiltIn();
}

PluginAudioProcessor::BusesProperties PluginAudioProcessor::makeBusesProperties (const Edition& edition)
{
    return BusesProperties()
        .withInput (edition.inputBusName(), juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PluginAudioProcessor::PluginAudioProcessor (Edition editionToUse, EditorFactory editorFactoryToUse) :
    juce::AudioProcessor (makeBusesProperties (editionToUse)), edition (editionToUse),
    editorFactory (std::move (editorFactoryToUse)),
    dataLibrary (Core::Data::DataLibrary::createWithBuiltInContent (DataFolders::getUserChordSetsFolder(), {})),
    project (std::make_unique<Core::Sequencer::Project> (undoManager, patternLibrary)),
    preferences (DataFolders::getPreferencesFile(), &fileWatcherThread),
    soundBankLibrary (std::make_unique<Core::Sampler::SoundBankLibrary> (
        QuorelData::sound_banks_json, (size_t) QuorelData::sound_banks_jsonSize, DataFolders::getSoundsFolder())),
    sampler (std::make_unique<Core::Sampler::SoundManager> (*soundBankLibrary)),
    browse (Core::MusicTheory::ScalesData::loadBuiltIn(), *dataLibrary, undoManager,
            [this] { return parameterManager.getValue (Ids::chordSetLock) > 0.5f; }),
    create (Core::MusicTheory::ScalesData::loadBuiltIn(), browse), bindModel (*project, browse, bindHost),
    keyboardStateManager (bindModel, browse, [this] { return isCreateTabFirstMode(); }),
    // The application factory is set only by the standalone application's entry point.
    standalone (juce::JUCEApplicationBase::createInstance != nullptr)
{
    showAlert = [this] (const juce::String& title, const juce::String& message)
    { showFailedToLoadAlert (title, message); };

    // Start-up edits leave no undo record, and the preferences file is written once at the end.
    const Core::Sequencer::UndoManager::ScopedSuspend suspension (undoManager);
    const Preferences::ScopedSaveBatch savePreferencesOnce (preferences);

    pluginManager = std::make_unique<pluginmanager::PluginManager> (*this, DataFolders::getApplicationDataFolder());

    Core::MusicTheory::ChordsData::getInstance();
    Core::MusicTheory::ScalesData::getInstance();

    // Before any arrangement exists: placing a clip gives it a master transform.
    project->setTransformMaker (Core::Sequencer::makeTransform);
    audioAnalyser = std::make_unique<Core::Analyser::Impl::AudioAnalyser>();
    browse.addListener (&browseFollower);

    registerParameters();

    FixedArrangements empty;
    ensureFixedArrangements (empty);
    liveEngine.observeArrangement (fixedArrangements[FixedArrangements::arrange]);
    rebuildBrowseTrackManagers();
    ensureGlobalVoicingTransform();

    for (const auto* id : {Ids::mainTabs, Ids::createMode, Ids::sectionATrackType})
        parameterManager.addListener (id, &bindPageListener);
    parameterManager.addListener (Ids::chordSetLock, &chordSetLockUpdate);

    getStateInformation (defaultSnapshot);

    arrangementAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (fixedArrangements[FixedArrangements::arrange], this, &undoManager);
    arrangementAutoDetect->setAttachOnly (true);
    analysisAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (fixedArrangements[FixedArrangements::analyse], this, &undoManager);
    analysisAutoDetect->setEnabled (true);
    analysisAutoDetect->setAttachOnly (true);

    detectionChordSetManager = std::make_unique<DetectionChordSetManager> (
        undoManager, *dataLibrary, [this] { return fixedArrangements[FixedArrangements::analyse]; });
    detectionChordSetManager->observeCurrentArrangement();
    buildSuggestModel();
    presetManager =
        std::make_unique<PresetManager> (*this, *parameterManager.getValueTreeState(), DataFolders::getPresetsFolder(),
                                         presetExtension, fileWatcherThread);

    favoritesPresets = std::make_unique<FavoritesManager> (preferences, favoritesPresetsKey);
    favoritesMotions = std::make_unique<FavoritesManager> (preferences, favoritesMotionsKey);
    favoritesMotions->applyLegacyMotionFavoriteAliases (patternLibrary);
    favoritesPlugins = std::make_unique<FavoritesManager> (preferences, favoritesPluginsKey);
    favoritesChordSets = std::make_unique<FavoritesManager> (preferences, favoritesChordSetsKey);

    fileWatcherThread.startThread();
    applyStoredPreferences();
    startLiveSync();
    allScalesFilters->start();
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    // A running export gives up its waits and stops here, before posted calls lose the processor.
    exportThread.reset();
    // Calls posted earlier find the processor gone from here on.
    masterReference.clear();
    stopLiveSync();
    globalTransformEdits->close();
    cancelPendingUpdate();
    chordLengthUpdate.cancelPendingUpdate();
    chordSetLockUpdate.cancelPendingUpdate();
    for (const auto* id : {Ids::mainTabs, Ids::createMode, Ids::sectionATrackType})
        parameterManager.removeListener (id, &bindPageListener);
    parameterManager.removeListener (Ids::chordSetLock, &chordSetLockUpdate);
    chordSetTrackManager.reset();
    scaleTrackManager.reset();
    browse.removeListener (&browseFollower);
    unbindFixedArrangements();
}

//==============================================================================
void PluginAudioProcessor::registerParameters()
{
    processorParameters = std::make_unique<ProcessorParameters> (preferences);
    auto& own = *processorParameters;

    own.power.onChange = [this] (float value) { powerOn.store (value > 0.5f); };
    own.hostBypass.onChange = [this] (float value) { hostBypassed.store (value > 0.5f); };
    // Changing the detection source stops a running detection recording. Every parameter's callback
    // also runs once after construction and after a restore; those calls change no source.
    own.recModes.onChange = [this] (float value)
    {
        const int mode = Core::Parameters::ParameterManager::toInt (value);
        const int previous = lastRecordingMode.exchange (mode);
        if (previous >= 0 && previous != mode)
            parameterManager.setValue (detectionSwitches.detectRecId, Core::Parameters::AttachmentValue (0), true);
    };
    own.detectRec.onChange = [this] (float)
    {
        midiAnalyser.updateRecording (detectionSwitches);
        audioRecordingUpdate.triggerAsyncUpdate();
    };
    // Tempo and meter are the user's only in the standalone application; a host sets its own.
    own.bpm.onChange = [this] (float value)
    {
        if (standalone)
            transport.setBpm (value);
    };
    own.timeSigNum.onChange = [this] (float value)
    {
        if (standalone)
            transport.setTimeSignature (Core::Parameters::ParameterManager::toInt (value),
                                        timeSignatureDenominatorFor (parameterManager.getValue (Ids::timeSigDen)),
                                        true);
    };
    own.timeSigDen.onChange = [this] (float value)
    {
        if (standalone)
            transport.setTimeSignature (
                Core::Parameters::ParameterManager::toInt (parameterManager.getValue (Ids::timeSigNum)),
                timeSignatureDenominatorFor (value), true);
    };
    own.autoSync.onChange = [this] (float value)
    {
        if (syncManager != nullptr)
            syncManager->setFollowEnabled (value > 0.5f);
    };
    own.detectSensitivity.onChange = [this] (float value)
    { audioAnalyser->setThresholdIndex (Core::AudioAnalyser::thresholdIndexForSensitivity (value)); };
    installRecordingCallbacks (own);
    preferenceBackedRecords = own.getPreferenceBackedRecords();

    globalParamSet = std::make_unique<Parameters::GlobalParamSet>();
    installGlobalTransformCallbacks();
    installStateModelCallbacks();
    installPlaybackCallbacks();

    createAllScalesFilters();
    juce::Array<Core::Parameters::ParamData> filterRecords;
    State::AllScalesFilters::defineParameters (filterRecords, Core::MusicTheory::ScalesData::loadBuiltIn());

    auto list = own.makeParameterList (*globalParamSet, playbackParamSet, suggestParamSet, filterRecords);
    parameterManager.createParameters (list, *this, stateTreeType, nullptr);
    allScalesFilters->attachToParameters();
}

void PluginAudioProcessor::installGlobalTransformCallbacks()
{
    using Core::Parameters::ParameterManager;
    using Core::Sequencer::MotionTransform;
    using Core::Sequencer::Transform;
    using ArpeggioTransform = Core::Sequencer::Arpeggio::Transform;
    using VoicingTransform = Core::Sequencer::Voicing::Transform;
    using HumanizeTransform = Core::Sequencer::Humanize::Transform;
    using ExpressionTransform = Core::Sequencer::Expression::ExpressionTransform;
    using PassagesTransform = Core::Sequencer::Passages::Transform;
    using Set = Parameters::GlobalParamSet;

    // Every edit is a recorded, announced model edit.
    static constexpr Core::Sequencer::ActionContext edit {};

    const auto motionPower = [] (std::shared_ptr<MotionTransform> motion, float value)
    { motion->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit); };

    const auto arpeggioStep = [] (std::shared_ptr<ArpeggioTransform> arpeggio, float value)
    { arpeggio->getProperties().set<int> (ArpeggioTransform::stepSizeKey, ParameterManager::toInt (value), edit); };

    // The global voicing and the chord-set clips' own voicings exclude each other.
    const auto voicingPower = [this] (std::shared_ptr<VoicingTransform> voicing, float value)
    {
        voicing->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit);
        bypassChordSetVoicings (value >= 0.5f);
    };

    const auto voicingMode = [] (std::shared_ptr<VoicingTransform> voicing, float value)
    { voicing->setMode ((Core::Sequencer::Voicing::Mode) ParameterManager::toInt (value), true, edit); };

    const auto humanizePower = [] (std::shared_ptr<HumanizeTransform> humanize, float value)
    { humanize->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit); };

    const auto humanizeMode = [] (std::shared_ptr<HumanizeTransform> humanize, float value)
    { humanize->getProperties().set<int> (HumanizeTransform::modeKey, ParameterManager::toInt (value), edit); };

    const auto humanizeResolution = [] (std::shared_ptr<HumanizeTransform> humanize, float value)
    { humanize->getProperties().set<int> (HumanizeTransform::resolutionKey, ParameterManager::toInt (value), edit); };

    const auto humanizeDepth = [] (std::shared_ptr<HumanizeTransform> humanize, float value)
    {
        if (humanize->getProperties().get<float> (HumanizeTransform::depthKey, 1.0f) != value)
            humanize->getProperties().set<float> (HumanizeTransform::depthKey, value, edit);
    };

    // Any global transform lets it through; the first global expression, else passages, takes it.
    const auto expressionResolution = [this] (std::shared_ptr<Transform>, float value)
    {
        std::shared_ptr<Transform> target = project->getGlobalTransform<ExpressionTransform>().lock();

        if (target == nullptr)
            target = project->getGlobalTransform<PassagesTransform>().lock();

        if (target != nullptr)
            target->getProperties().set<int> (ExpressionTransform::resolutionKey, ParameterManager::toInt (value),
                                              edit);
    };

    auto& set = *globalParamSet;
    set.setCallback (Set::motionPower, globalTransformCallback<MotionTransform> (*this, motionPower));
    set.setCallback (Set::motionExpressionTiming, globalTransformCallback<Transform> (*this, expressionResolution));
    set.setCallback (Set::motionArpTiming, globalTransformCallback<ArpeggioTransform> (*this, arpeggioStep));
    set.setCallback (Set::voiceGroupingPower, globalTransformCallback<VoicingTransform> (*this, voicingPower));
    set.setCallback (Set::voiceGroupingType, globalTransformCallback<VoicingTransform> (*this, voicingMode));
    set.setCallback (Set::humanizePower, globalTransformCallback<HumanizeTransform> (*this, humanizePower));
    set.setCallback (Set::humanizeType, globalTransformCallback<HumanizeTransform> (*this, humanizeMode));
    set.setCallback (Set::humanizeTiming, globalTransformCallback<HumanizeTransform> (*this, humanizeResolution));
    set.setCallback (Set::humanizeAmount, globalTransformCallback<HumanizeTransform> (*this, humanizeDepth));

    // The keys lock records are connected with the state models (installStateModelCallbacks).
}

void PluginAudioProcessor::bypassChordSetVoicings (bool bypassed)
{
    const auto chordSet =
        project->findArrangementByIdentifier (FixedArrangements::descriptions[FixedArrangements::chordSet].identifier);
    const auto master = chordSet != nullptr ? chordSet->getMasterTrack() : nullptr;

    if (master == nullptr)
        return;

    for (const auto clipUid : master->getClipUids())
    {
        const auto clip = chordSet->getClip (clipUid);
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        if (sequence == nullptr || !sequence->isChord())
            continue;

        // The switch is set again after every restore; one already as wanted stays untouched.
        if (auto own = sequence->getAttachedTransformOfType (typeid (Core::Sequencer::Voicing::Transform), true).lock())
            if (own->getProperties().get<bool> (Core::Sequencer::Transform::bypassKey, false) != bypassed)
                own->getProperties().set<bool> (Core::Sequencer::Transform::bypassKey, bypassed,
                                                Core::Sequencer::ActionContext {});
    }
}

void PluginAudioProcessor::ensureGlobalVoicingTransform()
{
    JUCE_ASSERT_MESSAGE_THREAD

    namespace Voicing = Core::Sequencer::Voicing;
    constexpr Core::Sequencer::ActionContext edit {};

    auto voicing = project->getGlobalTransform<Voicing::Transform>().lock();

    if (voicing == nullptr)
        voicing =
            project->getTransformAs<Voicing::Transform> (project->createGlobalTransform<Voicing::Transform> (edit))
                .lock();

    if (voicing == nullptr)
        return;

    const auto& set = *globalParamSet;
    const auto power = parameterManager.getValue (set.getParam (Parameters::GlobalParamSet::voiceGroupingPower).id);
    const auto mode = parameterManager.getValue (set.getParam (Parameters::GlobalParamSet::voiceGroupingType).id);

    voicing->getProperties().set<bool> (Core::Sequencer::Transform::bypassKey, power < 0.5f, edit);
    voicing->setMode ((Voicing::Mode) Core::Parameters::ParameterManager::toInt (mode), true, edit);
}

void PluginAudioProcessor::applyStoredPreferences()
{
    using Playback::ParamSet;
    const auto setInt = [this] (const juce::String& id, int value)
    { parameterManager.setValue (id, Core::Parameters::AttachmentValue (value), true); };

    if (static_cast<bool> (preferences.getValue (Ids::showTooltips, false)))
        setInt (Ids::showTooltips, 1);

    for (const auto index : {ParamSet::defaultVelocity, ParamSet::bindOctave})
    {
        const auto& record = playbackParamSet.getParam (index);
        const auto stored = preferences.getValue (juce::Identifier (record.id), record.defaultValue);
        // The preferences file is anyone's to edit: its number may be NaN, or beyond any int.
        setInt (record.id, Core::Parameters::ParameterManager::toInt (Core::Parameters::ParameterManager::boundedValue (
                               record, static_cast<double> (stored))));
    }
}

juce::AudioProcessorParameter* PluginAudioProcessor::getBypassParameter() const
{
    return parameterManager.getHostParameter (Ids::hostBypass);
}

//==============================================================================
void PluginAudioProcessor::ensureFixedArrangements (FixedArrangements& arrangements)
{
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

    bindFixedArrangements (arrangements);
}

void PluginAudioProcessor::bindFixedArrangements (const FixedArrangements& arrangements)
{
    unbindFixedArrangements();
    fixedArrangements = arrangements;

    midiAnalyser.setArrangement (fixedArrangements[FixedArrangements::analyse]);
    audioAnalyser->setArrangement (fixedArrangements[FixedArrangements::analyse]);

    if (detectionChordSetManager != nullptr)
        detectionChordSetManager->observeCurrentArrangement();

    bindStateModels();
    rebuildEngineManager();
    keysLock.bindToProject (*project);
}

void PluginAudioProcessor::unbindFixedArrangements()
{
    releaseEngineManager();
    createSections.reset();
    if (detectionChordSetManager != nullptr)
        detectionChordSetManager->unbindArrangement();

    fixedArrangements = {};
}

float PluginAudioProcessor::DetectionSwitches::getDetectRecValue() const { return parameters.getValue (detectRecId); }

int PluginAudioProcessor::DetectionSwitches::getRecordingModeIndex() const
{
    return Core::Parameters::ParameterManager::toInt (parameters.getValue (recModesId));
}

void PluginAudioProcessor::setAnalyseResults (std::shared_ptr<Suggest::AutoDetectMode::ResultList> results,
                                              bool selectFirst)
{
    if (results == nullptr || results->empty())
        return;

    lastAnalyseResults = results;
    browse.setAnalyseResults (results, selectFirst);
}

Core::Sequencer::Arrangement* PluginAudioProcessor::getMainArrangement() const noexcept
{
    return fixedArrangements[FixedArrangements::arrange].get();
}

Core::Sequencer::Arrangement* PluginAudioProcessor::getChordSetArrangement() const noexcept
{
    return fixedArrangements[FixedArrangements::chordSet].get();
}

Core::Sequencer::Arrangement* PluginAudioProcessor::getScaleChordSetArrangement() const noexcept
{
    return fixedArrangements[FixedArrangements::scaleChordSet].get();
}

std::shared_ptr<Core::Sequencer::Arrangement> PluginAudioProcessor::getPreviewArrangement() const
{
    return fixedArrangements[FixedArrangements::preview];
}

std::shared_ptr<Core::Sequencer::Arrangement> PluginAudioProcessor::getCO5PreviewArrangement() const
{
    return fixedArrangements[FixedArrangements::co5Preview];
}

std::weak_ptr<Core::Sequencer::Arrangement> PluginAudioProcessor::getAnalyseArrangement() const
{
    return fixedArrangements[FixedArrangements::analyse];
}

//==============================================================================
double PluginAudioProcessor::getChordPreviewDurationBeats() const
{
    const auto& record = playbackParamSet.getParam (Playback::ParamSet::chordDuration);
    const int index = choiceIndex (parameterManager, record.id);
    if (index == 0)
        return 0.5;
    if (index == 9)
        return 16.0;
    return static_cast<double> (index);
}

namespace
{
struct CreateViewRow
{
    int base;
    int count;
};

// The key-binding zones of the Create views that bind tracks, by "create_mode" and "create_mod_mode".
std::optional<CreateViewRow> createViewRow (int createMode, int modulationMode)
{
    constexpr int modulation = 1, extendedChords = 3, sketch = 4;
    constexpr CreateViewRow modulationRows[] = {{5, 3}, {8, 2}, {10, 7}, {17, 4}, {21, 4}};

    if (createMode == modulation)
    {
        if (modulationMode >= 0 && modulationMode < static_cast<int> (std::size (modulationRows)))
            return modulationRows[modulationMode];
        return std::nullopt;
    }
    if (createMode == extendedChords)
        return CreateViewRow {26, 5};
    if (createMode == sketch)
        return CreateViewRow {31, 7};
    return std::nullopt;
}
} // namespace

int PluginAudioProcessor::getCreateViewSlot (int index) const
{
    if (choiceIndex (parameterManager, Ids::mainTabs) != 1)
        return -1;
    const auto row = createViewRow (choiceIndex (parameterManager, Ids::createMode),
                                    choiceIndex (parameterManager, Ids::createModMode));
    return row ? index + row->base : -1;
}

int PluginAudioProcessor::getCreateViewIndex (int zone) const
{
    if (choiceIndex (parameterManager, Ids::mainTabs) != 1)
        return -1;
    const auto row = createViewRow (choiceIndex (parameterManager, Ids::createMode),
                                    choiceIndex (parameterManager, Ids::createModMode));
    if (!row)
        return -1;
    // Unsigned, so that a zone below the base is out of range too.
    const auto offset = static_cast<unsigned int> (zone - row->base);
    return offset < static_cast<unsigned int> (row->count) ? static_cast<int> (offset) : -1;
}

bool PluginAudioProcessor::isCreateTabFirstMode() const
{
    return choiceIndex (parameterManager, Ids::mainTabs) == 1 && choiceIndex (parameterManager, Ids::createMode) == 0;
}

bool PluginAudioProcessor::isSyncToDawEnabled() const
{
    return parameterManager.getValue (playbackParamSet.getParam (Playback::ParamSet::syncToDaw).id) > 0.5f;
}

bool PluginAudioProcessor::isPreferenceParameter (const juce::String& id) const
{
    if (id == playbackParamSet.getParam (Playback::ParamSet::bindZone).id)
        return false;

    for (const auto& record : playbackParamSet.getParams())
        if (record.id == id)
            return true;

    for (const auto& record : preferenceBackedRecords)
        if (record.id == id)
            return true;

    return false;
}

std::optional<juce::AudioPlayHead::PositionInfo> PluginAudioProcessor::getHostPosition() const
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr || standalone)
        return std::nullopt;
    if (const auto position = hostPlayHead->getPosition())
        return *position;
    return std::nullopt;
}

double PluginAudioProcessor::getGridLengthBeats (double length) const
{
    const double exponent = parameterManager.getValue (Ids::gridSize);
    if (length == -1.0)
    {
        const auto signature = transport.getTimeSignature();
        if (signature.denominator == 0)
            return 0.0;
        length = 4.0 / signature.denominator * signature.numerator;
    }
    return std::pow (2.0, exponent) * length;
}

void PluginAudioProcessor::startTransport()
{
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
        const double barLine = std::floor (position / grid) * grid;
        if (std::abs (position - barLine) > 0.001)
            transport.setTransportPosition (barLine);
    }
    transport.startWithCountIn();
}

int PluginAudioProcessor::timeSignatureDenominatorFor (float choiceValue) const noexcept
{
    const auto& choices = processorParameters->timeSigDen.choices;
    if (choices.isEmpty())
        return 4;
    const int index = juce::jlimit (0, choices.size() - 1, Core::Parameters::ParameterManager::toInt (choiceValue));
    return choices[index].getIntValue();
}

::Quorel::Playback::Transport::BlockPosition PluginAudioProcessor::runTransport (int numSamples) noexcept
{
    const bool followHost = isSyncToDawEnabled();
    auto* hostPlayHead = standalone ? nullptr : getPlayHead();

    std::optional<juce::AudioPlayHead::PositionInfo> hostPosition;
    if (hostPlayHead != nullptr)
        if (const auto position = hostPlayHead->getPosition())
            hostPosition = *position;

    if (hostPlayHead != nullptr)
    {
        // The own record carries only the host's tempo and meter.
        const auto bpm = hostPosition.has_value() ? hostPosition->getBpm() : juce::Optional<double>();
        const auto signature = hostPosition.has_value() ? hostPosition->getTimeSignature()
                                                        : juce::Optional<juce::AudioPlayHead::TimeSignature>();
        internalPosition.setBpm (bpm);
        internalPosition.setTimeSignature (signature);
    }

    std::optional<juce::AudioPlayHead::PositionInfo> blockPosition;
    if (hostPlayHead != nullptr && followHost)
    {
        blockPosition = hostPosition;
        if (blockPosition.has_value() && isExporting)
            blockPosition->setIsPlaying (false);
    }
    else
    {
        blockPosition = internalPosition;
    }

    ::Quorel::Playback::Transport::BlockPosition block;
    if (isExporting)
    {
        block = transport.processBlock (blockPosition, numSamples, true);
        transport.processPendingCommands();
    }
    else
    {
        transport.processPendingCommands();
        block = transport.processBlock (blockPosition, numSamples, true);
    }

    const auto signature = transport.getTimeSignature();
    project->setTransportState (transport.getBpm(), (unsigned int) std::max (signature.numerator, 0),
                                (unsigned int) std::max (signature.denominator, 0));
    return block;
}

float PluginAudioProcessor::getInputLevel (int channel) const noexcept
{
    return inputLevels[juce::jlimit (0, 1, channel)].load();
}

void PluginAudioProcessor::getOutputLevels (float& left, float& right) const noexcept
{
    left = outputLevels[0].load();
    right = outputLevels[1].load();
}

void PluginAudioProcessor::setMidiInputTrack (unsigned int trackUid)
{
    unsigned int masterUid = 0;
    if (auto* main = getMainArrangement())
        if (auto master = main->getMasterTrack())
            masterUid = master->getId();

    liveMidiInputTrack.exchange (trackUid == masterUid ? 0u : trackUid);
    updateLiveInputTarget();
}

//==============================================================================
void PluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedTryLock prepare (prepareLock);
    if (!prepare.isLocked())
        return;

    const int channels = juce::jmax (getMainBusNumInputChannels(), getMainBusNumOutputChannels());
    currentSampleRate.store (sampleRate);
    currentBlockSize.store (maximumExpectedSamplesPerBlock);

    inputMixBuffer.setSize (juce::jmax (1, channels), maximumExpectedSamplesPerBlock);
    inputMixCapacity = maximumExpectedSamplesPerBlock;
    audioAnalyser->prepare (sampleRate, maximumExpectedSamplesPerBlock);
    transport.setSampleRate (sampleRate);
    pluginManager->setSampleRateAndBlockSize (sampleRate, maximumExpectedSamplesPerBlock);
    sampler->prepare (sampleRate, maximumExpectedSamplesPerBlock, getMainBusNumOutputChannels());
    midiCapture.setSampleRate (sampleRate);
    trackRecorder.getRecorder().setSampleRate (sampleRate);
    metronome.setSampleRate (sampleRate);
    liveEngine.prepareToPlay (sampleRate);
    metronome.setMode (::Quorel::Playback::Metronome::countInOnly);

    {
        const std::lock_guard<std::mutex> engines (engineManagerMutex);
        if (engineManager != nullptr)
            engineManager->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock, getMainBusNumOutputChannels());
        preparedBlockSize = maximumExpectedSamplesPerBlock;
    }
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    const auto input = layouts.getMainInputChannelSet();
    const bool inputAccepted = isMonoOrStereo (input) || (!edition.isAudioEdition() && input.isDisabled());
    return inputAccepted && isMonoOrStereo (layouts.getMainOutputChannelSet());
}

float PluginAudioProcessor::peakOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    if (buffer.hasBeenCleared() || channel >= buffer.getNumChannels())
        return 0.0f;
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}

void PluginAudioProcessor::silenceRefusedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    if (!buffer.hasBeenCleared())
        buffer.clear();
    midi.clear();
    sampler->reset();
}

void PluginAudioProcessor::mixInputForAnalysis (const juce::AudioBuffer<float>& buffer) noexcept
{
    // One channel of the block's length, in the memory prepareToPlay reserved; a block longer than
    // prepared is skipped rather than allocated for.
    const int numSamples = buffer.getNumSamples();
    if (numSamples > inputMixCapacity)
        return;
    inputMixBuffer.setSize (1, numSamples, false, false, true);

    auto* mix = inputMixBuffer.getWritePointer (0);
    if (buffer.hasBeenCleared())
    {
        juce::FloatVectorOperations::clear (mix, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::copy (mix, buffer.getReadPointer (0), numSamples);
        if (buffer.getNumChannels() >= 2)
        {
            juce::FloatVectorOperations::add (mix, buffer.getReadPointer (1), numSamples);
            juce::FloatVectorOperations::multiply (mix, 0.5f, numSamples);
        }
    }

    const auto range = juce::FloatVectorOperations::findMinAndMax (mix, numSamples);
    const float peak = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
    inputLevels[0].store (peak);
    inputLevels[1].store (peak);

    audioAnalyser->processBlock (inputMixBuffer);
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedTryLock state (stateLock);
    if (!state.isLocked())
    {
        silenceRefusedBlock (buffer, midi);
        return;
    }
    const juce::ScopedTryLock prepare (prepareLock);
    if (!prepare.isLocked())
    {
        silenceRefusedBlock (buffer, midi);
        return;
    }

    const int numSamples = buffer.getNumSamples();

    if (allNotesOffRequested.exchange (false))
    {
        midi.clear();
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
    }

    if (buffer.getNumChannels() > 0 && !isNonRealtime())
        mixInputForAnalysis (buffer);

    const juce::ScopedNoDenormals noDenormals;
    const bool undoClearWasPending = undoClearPending.load();

    parameterManager.processPendingChanges();

    if (!edition.passesAudioThrough())
        buffer.clear();

    const auto transportBlock = runTransport (numSamples);

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
    midiAnalyser.processBlock (midi);
    recordAndClick (buffer, midi, numSamples, transportBlock);

    playLive (midi, numSamples, transportBlock);

    // Only the playback engines produce MIDI output.
    renderEngines (buffer, midi, transportBlock);

    outputLevels[0].store (peakOf (buffer, 0));
    outputLevels[1].store (buffer.getNumChannels() >= 2 ? peakOf (buffer, 1) : outputLevels[0].load());

    midiCapture.capture (midi, numSamples);

    bool expected = true;
    if (undoClearWasPending && undoClearPending.compare_exchange_strong (expected, false))
    {
        juce::WeakReference<PluginAudioProcessor> weakThis (this);
        juce::MessageManager::callAsync (
            [weakThis]
            {
                if (auto* processor = weakThis.get())
                    processor->undoManager.clearUndoHistory();
            });
    }
}

//==============================================================================
juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A host may save from its own thread: the lock keeps a restore on the message thread from
    // replacing the models while they are written.
    const juce::ScopedLock lock (stateLock);
    const Core::Sequencer::UndoManager::ScopedSuspend suspension (undoManager);

    if (parameterManager.getValueTreeState() == nullptr)
        return;

    juce::MemoryBlock tree;
    parameterManager.writeState (tree,
                                 [this] (juce::ValueTree& state)
                                 {
                                     writeLiveSyncRoles (state);
                                     state.setProperty (onboardingProperty, onboardingShown, nullptr);
                                     writeStateModels (state);
                                     writeSequencerState (state);
                                 });

    destData.append (stateHeader, stateHeaderSize);
    destData.append (tree.getData(), tree.getSize());
}

void PluginAudioProcessor::writeSequencerState (juce::ValueTree& state)
{
    auto sequencer = state.getOrCreateChildWithName (sequencerChild, nullptr);
    const auto binary = project->serialize().toBinary();
    sequencer.setProperty (projectProperty, Core::Sequencer::SerializedData::toBase64 (binary), nullptr);
    writePlaybackState (sequencer);
    sequencer.setProperty (transportProperty,
                           Core::Sequencer::SerializedData::toBase64 (transport.serialize().toBinary()), nullptr);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int> (stateHeaderSize)
        || std::memcmp (data, stateHeader, stateHeaderSize) != 0)
        return;

    juce::MemoryBlock state (static_cast<const char*> (data) + stateHeaderSize,
                             static_cast<size_t> (sizeInBytes) - stateHeaderSize);
    chordSetListViewMode = -1;

    juce::WeakReference<PluginAudioProcessor> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis, state, wasResetting = resetting]
        {
            if (auto* processor = weakThis.get())
                processor->deserialize (state, wasResetting);
        });
}

void PluginAudioProcessor::deserialize (const juce::MemoryBlock& state, bool wasResetting)
{
    JUCE_ASSERT_MESSAGE_THREAD

    bool failed = false;
    std::function<void()> linkStateModels;
    {
        const juce::ScopedLock lock (stateLock);
        leaveLiveSyncForRestore();

        undoManager.clearUndoHistory();
        project->getClipClipboard().clear();
        const Core::Sequencer::UndoManager::ScopedSuspend suspension (undoManager);

        auto* hooks = dynamic_cast<StateRestoreHooks*> (getActiveEditor());
        if (hooks != nullptr)
            hooks->prepareForStateRestore();

        chordSetTrackManager.reset();
        scaleTrackManager.reset();
        createSections.reset();

        // A tree that cannot be read, or is of another kind, leaves the current state in place.
        if (parameterManager.loadState (state.getData(), static_cast<int> (state.getSize())))
        {
            const auto& tree = parameterManager.getState();
            if (tree.hasProperty (onboardingProperty))
                onboardingShown = static_cast<bool> (tree.getProperty (onboardingProperty));

            const auto sequencer = tree.getChildWithName (sequencerChild);
            if (sequencer.getProperty (projectProperty).isString())
                failed = !restoreProject (sequencer);
            if (!failed)
                failed = !restorePlaybackState (sequencer);
            if (!failed)
                failed = !restoreTransportState (sequencer);
            if (!failed)
                linkStateModels = restoreStateModels (tree);
        }
        else
        {
            failed = true;
        }

        // Nothing rebound the Create sections when no project was read.
        if (createSections == nullptr)
            bindStateModels();
        rebuildBrowseTrackManagers();

        if (wasResetting)
            applyPreferencesToParameters();

        if (hooks != nullptr && hooks == dynamic_cast<StateRestoreHooks*> (getActiveEditor()))
            hooks->stateRestored();

        if (syncManager != nullptr)
            syncManager->observeMainTrack();
        notifyObservers<Observer> ([] (Observer* observer) { observer->stateRestored(); });

        if (linkStateModels)
            linkStateModels();

        // Only a transport that has heard from the host knows its tempo and meter; before the first
        // block the blob's values stand.
        if (!standalone && transport.getBpm() > 0.0)
        {
            syncTimeSignatureParameters();
            parameterManager.setValue (
                Ids::bpm, Core::Parameters::AttachmentValue (static_cast<float> (transport.getBpm())), true);
        }

        triggerAsyncUpdate();
        rejoinLiveSyncAfterRestore();

        if (failed && showAlert)
            showAlert (failedToLoadTitle, failedToLoadMessage);
    }
}

bool PluginAudioProcessor::restoreProject (const juce::ValueTree& sequencer)
{
    const auto document =
        Core::Sequencer::SerializedData::fromString (sequencer.getProperty (projectProperty).toString());
    const bool loaded = !document.empty();

    SuggestionSettings kept;
    if (loaded)
    {
        // The suggestions' arrangement goes with the project it belongs to.
        kept = takeSuggestionObjects();
        unbindFixedArrangements();
        if (auto link = project->deserialize (document))
            link();
    }

    // The project stays when its document could not be read: its six arrangements are bound again
    // rather than joined by new ones.
    FixedArrangements found = fixedArrangements;
    if (loaded)
    {
        // The last arrangement with an identifier wins; the preview arrangements are never stored,
        // so they are created anew.
        found = {};
        for (const auto& [uid, arrangement] : project->getArrangements())
            for (const auto slot : {FixedArrangements::arrange, FixedArrangements::chordSet,
                                    FixedArrangements::scaleChordSet, FixedArrangements::analyse})
                if (arrangement->getIdentifier()
                    == FixedArrangements::descriptions[static_cast<size_t> (slot)].identifier)
                    found[slot] = arrangement;

        if (found[FixedArrangements::analyse] != nullptr)
            found[FixedArrangements::analyse]->setShouldApplyGlobalMotionTransform (true);
    }

    engineSequencesDeferred = loaded;
    ensureFixedArrangements (found);

    // A kept project keeps its suggestions too: new ones would add a second suggestion arrangement.
    if (loaded)
        rebuildSuggestionObjects (kept);
    liveEngine.observeProject (*project);

    return loaded;
}

void PluginAudioProcessor::handleAsyncUpdate()
{
    undoManager.clearUndoHistory();
    undoClearPending.exchange (true);
}

//==============================================================================
void PluginAudioProcessor::installStateModelCallbacks()
{
    using Core::Parameters::ParameterManager;
    using Playback::ParamSet;

    // These arrive on the audio thread; the models take the values and do the work on the message thread.
    playbackParamSet.setCallback (ParamSet::bindZone,
                                  [this] (float value) { bindModel.setBoundZone (ParameterManager::toInt (value)); });
    playbackParamSet.setCallback (ParamSet::bindMode,
                                  [this] (float value) { bindModel.setBindMode (ParameterManager::toInt (value)); });
    playbackParamSet.setCallback (ParamSet::bindOctave,
                                  [this] (float value) { bindModel.setOctave (ParameterManager::toInt (value)); });
    playbackParamSet.setCallback (ParamSet::bindSemiTranspose, [this] (float value)
                                  { bindModel.setSemitoneTranspose (ParameterManager::toInt (value)); });
    // The live engine's quantise grid follows the same parameter.
    playbackParamSet.setCallback (ParamSet::chordDuration,
                                  [this] (float value)
                                  {
                                      chordLengthUpdate.triggerAsyncUpdate();
                                      liveEngine.setChordDurationBeats (
                                          ::Quorel::Playback::LivePlaybackEngine::chordDurationForChoice (
                                              Core::Parameters::ParameterManager::toInt (value)));
                                  });
    globalParamSet->setCallback (Parameters::GlobalParamSet::keysLockPower,
                                 [this] (float value)
                                 {
                                     keysLock.setDisabled (value < 0.5f);
                                     bindModel.setKeysLockOn (value > 0.5f);
                                     updateKeysLockChordMute();
                                 });
    globalParamSet->setCallback (Parameters::GlobalParamSet::keysLockType,
                                 [this] (float value)
                                 {
                                     keysLock.setType (ParameterManager::toInt (value));
                                     bindModel.setKeysLockType (ParameterManager::toInt (value));
                                     updateKeysLockChordMute();
                                 });

    suggestParamSet.setCallback (Suggest::ParamSet::mode,
                                 [this] (float value)
                                 {
                                     if (suggestModel != nullptr)
                                         suggestModel->setMode (ParameterManager::toInt (value));
                                 });
    suggestParamSet.setCallback (Suggest::ParamSet::live,
                                 [this] (float value)
                                 {
                                     if (suggestModel != nullptr)
                                         suggestModel->setLive (value != 0.0f);
                                 });
    suggestParamSet.setCallback (Suggest::ParamSet::minimizeMovement,
                                 [this] (float value)
                                 {
                                     if (suggestModel != nullptr)
                                         suggestModel->setMinimizeMovement (value != 0.0f);
                                 });
    suggestParamSet.setCallback (Suggest::ParamSet::autoDetect,
                                 [this] (float value)
                                 {
                                     if (arrangementAutoDetect != nullptr)
                                         arrangementAutoDetect->setEnabled (value != 0.0f);
                                 });
}

void PluginAudioProcessor::buildSuggestModel()
{
    suggestModel.reset();
    suggestModel = std::make_unique<Suggest::Model> (
        *project, *dataLibrary, browse, [this] { return parameterManager.getValue (Ids::suggestOpen) != 0.0f; });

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
    createSections.reset();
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

void PluginAudioProcessor::writeStateModels (juce::ValueTree& state)
{
    // Hosts may save from other threads; a held scale is applied only where the model may be edited.
    if (createSections != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        createSections->reapplyChordSet();

    browse.serialize (state);
    create.saveState (state);
    fretboardModel.saveState (state);
    bindModel.saveState (state);
}

std::function<void()> PluginAudioProcessor::restoreStateModels (const juce::ValueTree& state)
{
    create.deserialize (state);
    fretboardModel.deserialize (state);
    browse.deserialize (state);
    const auto& zone = playbackParamSet.getParam (Playback::ParamSet::bindZone);
    return bindModel.deserialize (
        state,
        [this, id = zone.id] { return Core::Parameters::ParameterManager::toInt (parameterManager.getValue (id)); });
}

void PluginAudioProcessor::BrowseFollower::selectedScaleChanged (State::Browse::ScalePtr scale)
{
    if (scale != nullptr && processor.project != nullptr)
        processor.project->setScaleId (scale->getScaleId());
}

Bind::Model::ArrangementPtr PluginAudioProcessor::BindHost::getMainArrangement() const
{
    return processor.fixedArrangements[FixedArrangements::arrange];
}

Bind::Model::ArrangementPtr PluginAudioProcessor::BindHost::getChordSetZoneArrangement() const
{
    // The page may show the analysis track in place of the chord set.
    if (choiceIndex (processor.parameterManager, Ids::sectionATrackType) != 0)
        if (const auto& analyse = processor.fixedArrangements[FixedArrangements::analyse])
            return analyse;
    return processor.fixedArrangements[FixedArrangements::chordSet];
}

Bind::Model::ArrangementPtr PluginAudioProcessor::BindHost::getScaleSetArrangement() const
{
    return processor.fixedArrangements[FixedArrangements::scaleChordSet];
}

Bind::Model::ArrangementPtr PluginAudioProcessor::BindHost::getSuggestArrangement() const
{
    return processor.getSuggestArrangement();
}

std::shared_ptr<State::CreateArrangementManager> PluginAudioProcessor::BindHost::getCreateSections() const
{
    return processor.createSections;
}

void PluginAudioProcessor::BindHost::requestBindZone (int zone)
{
    const auto& record = processor.playbackParamSet.getParam (Playback::ParamSet::bindZone);
    processor.parameterManager.setValue (record.id, Core::Parameters::AttachmentValue (static_cast<float> (zone)),
                                         true);
    // The parameter's own callback follows on the audio thread; the binding need not wait for it.
    processor.bindModel.setBoundZone (zone);
}

void PluginAudioProcessor::BindPageListener::parameterChanged (const juce::String& id, float)
{
    if (id == Ids::sectionATrackType)
    {
        processor.bindModel.refreshChordSetZone();
    }
    else
    {
        processor.bindModel.pageChanged();
        processor.keysLock.setSuspended (processor.isCreateTabFirstMode());
    }
}

void PluginAudioProcessor::ChordLengthUpdate::handleAsyncUpdate()
{
    const auto beats = static_cast<float> (processor.getChordPreviewDurationBeats());
    for (auto* manager : {processor.chordSetTrackManager.get(), processor.scaleTrackManager.get()})
        if (manager != nullptr)
            manager->setChordLength (beats);

    if (processor.createSections != nullptr)
        processor.createSections->chordDurationChanged();
}

void PluginAudioProcessor::ChordSetLockUpdate::handleAsyncUpdate()
{
    const bool lockOn = processor.parameterManager.getValue (Ids::chordSetLock) > 0.5f;
    if (lockOn == builtWithLockOn)
        return;
    builtWithLockOn = lockOn;

    for (auto* manager : {processor.chordSetTrackManager.get(), processor.scaleTrackManager.get()})
        if (manager != nullptr)
            manager->chordSetLockChanged();
}

std::unique_ptr<State::BrowseTrackManager> PluginAudioProcessor::makeBrowseTrackManager (FixedArrangements::Slot slot,
                                                                                         bool chordSetMode)
{
    const auto& arrangement = fixedArrangements[slot];
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
    if (master == nullptr)
        return {};

    const auto lockOn = [this] { return parameterManager.getValue (Ids::chordSetLock) > 0.5f; };
    const auto recolour = [this] (unsigned int uid, const State::ColourSettings& colour)
    {
        if (createSections != nullptr)
            createSections->setColourSettingsForArrangement (uid, colour);
    };
    const State::BrowseTrackManager::Services services {undoManager, browse, lockOn, recolour};
    return std::make_unique<State::BrowseTrackManager> (services, master, chordSetMode,
                                                        static_cast<float> (getChordPreviewDurationBeats()));
}

void PluginAudioProcessor::rebuildBrowseTrackManagers()
{
    chordSetLockUpdate.builtWithLockOn = parameterManager.getValue (Ids::chordSetLock) > 0.5f;

    // A manager whose track is missing stays as it was.
    if (auto manager = makeBrowseTrackManager (FixedArrangements::chordSet, true))
        chordSetTrackManager = std::move (manager);
    if (auto manager = makeBrowseTrackManager (FixedArrangements::scaleChordSet, false))
        scaleTrackManager = std::move (manager);
}

//==============================================================================
std::shared_ptr<Core::Sequencer::Arrangement> PluginAudioProcessor::EngineHost::getMainArrangement()
{
    return processor.fixedArrangements[FixedArrangements::arrange];
}

bool PluginAudioProcessor::EngineHost::isDefaultInstrumentNoSound() const
{
    return processor.parameterManager.getValue (noSoundId) > 0.5f;
}

bool PluginAudioProcessor::EngineHost::isExternalMidiOutputDisabled() const noexcept
{
    return processor.parameterManager.getValue (externalMidiOffId) > 0.5f;
}

void PluginAudioProcessor::EngineHost::clearSoundingKeys() noexcept
{
    processor.keyboardStateManager.setAllKeysState (soundingKeyOwner, false);
}

void PluginAudioProcessor::EngineHost::setSoundingKey (int note) noexcept
{
    processor.keyboardStateManager.setKeyState (note, soundingKeyOwner, true);
}

std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> PluginAudioProcessor::getPlaybackEngineManager() const
{
    const std::lock_guard<std::mutex> lock (engineManagerMutex);
    return engineManager;
}

void PluginAudioProcessor::rebuildEngineManager()
{
    releaseEngineManager();

    const auto& main = fixedArrangements[FixedArrangements::arrange];
    if (main == nullptr)
        return;

    auto fresh = std::make_shared<::Quorel::Playback::PlaybackEngineManager> (engineHost, &undoManager, main,
                                                                              !engineSequencesDeferred);
    {
        const std::lock_guard<std::mutex> lock (engineManagerMutex);
        if (preparedBlockSize > 0)
            fresh->prepareToPlay (currentSampleRate.load(), preparedBlockSize, getMainBusNumOutputChannels());
        fresh->setArmedTrackUid (liveInputTargetUid (liveInputTarget.load()));
        fresh->setMasterTrackSequenceSuppressed (keysLockChordMute.load());
        engineManager = std::move (fresh);
    }
}

void PluginAudioProcessor::releaseEngineManager()
{
    std::shared_ptr<::Quorel::Playback::PlaybackEngineManager> released;
    {
        const std::lock_guard<std::mutex> lock (engineManagerMutex);
        released = std::move (engineManager);
    }
    // Destroyed here, on the message thread, after the audio thread can no longer reach it.
}

void PluginAudioProcessor::renderEngines (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                          const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const std::unique_lock<std::mutex> lock (engineManagerMutex, std::try_to_lock);

    if (!lock.owns_lock() || engineManager == nullptr)
    {
        midi.clear();
        return;
    }

    auto& engines = *engineManager;

    if (const auto armed = liveInputTrackForBlock(); armed != 0 && !midi.isEmpty())
    {
        engines.forwardLiveMidiToTrack (armed, midi);
        midi.clear();
    }

    engines.setPlaybackPosition (transport.getPositionInfo(), block);
    engines.processBlock (buffer, midi);
    midi.clear();
    midi.addEvents (engines.getMidiOutputBuffer(), 0, -1, 0);
}

void PluginAudioProcessor::installPlaybackCallbacks()
{
    using Playback::ParamSet;

    // Audio thread: the velocity is atomic; the sequences are rebuilt on the message thread.
    playbackParamSet.setCallback (ParamSet::defaultVelocity,
                                  [this] (float value)
                                  {
                                      project->setDefaultVelocity (juce::jlimit (0.0f, 1.0f, value / 127.0f));
                                      juce::WeakReference<PluginAudioProcessor> weakThis (this);
                                      const auto update = [weakThis]
                                      {
                                          if (auto* processor = weakThis.get())
                                              if (auto engines = processor->getPlaybackEngineManager())
                                                  engines->updateAllSequences();
                                      };

                                      if (juce::MessageManager::existsAndIsCurrentThread())
                                          update();
                                      else
                                          juce::MessageManager::callAsync (update);
                                  });

    // Any thread: the live engine keeps its settings in atomics.
    using Core::Parameters::ParameterManager;
    auto& live = liveEngine;
    playbackParamSet.setCallback (ParamSet::playQuantize,
                                  [&live] (float value) { live.setPlayQuantize (value >= 0.5f); });
    playbackParamSet.setCallback (ParamSet::playQuantizeTo, [&live] (float value)
                                  { live.setQuantizeToChordDuration (ParameterManager::toInt (value) == 1); });
    playbackParamSet.setCallback (ParamSet::retrigger,
                                  [&live] (float value) { live.setRetrigger (ParameterManager::toInt (value) == 1); });
    playbackParamSet.setCallback (ParamSet::latch, [&live] (float value) { live.setLatch (value >= 0.5f); });
    playbackParamSet.setCallback (ParamSet::chordsOnly, [&live] (float value) { live.setChordsOnly (value != 0.0f); });
    playbackParamSet.setCallback (ParamSet::keysLockChordMute, [this] (float) { updateKeysLockChordMute(); });
}

void PluginAudioProcessor::playLive (juce::MidiBuffer& midi, int numSamples,
                                     const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const std::unique_lock<std::mutex> lock (engineManagerMutex, std::try_to_lock);
    liveEngine.setPlaybackPosition (transport.getPositionInfo());
    liveEngine.processBlock (numSamples, midi, block, lock.owns_lock() ? engineManager.get() : nullptr);
}

std::shared_ptr<Core::Sequencer::Arrangement> PluginAudioProcessor::LiveHost::getMainArrangement()
{
    return processor.fixedArrangements[FixedArrangements::arrange];
}

bool PluginAudioProcessor::LiveHost::isBoundKey (int note) noexcept
{
    const auto snapshot = processor.bindModel.getSnapshot();
    return snapshot != nullptr
           && std::find (snapshot->keys.begin(), snapshot->keys.end(), (std::uint8_t) note) != snapshot->keys.end();
}

bool PluginAudioProcessor::LiveHost::getBoundChord (int note,
                                                    ::Quorel::Playback::LivePlaybackEngine::PlayItem& item) noexcept
{
    // The snapshot stays referenced by the binding, so dropping it here frees nothing.
    const auto snapshot = processor.bindModel.getSnapshot();
    if (snapshot == nullptr)
        return false;

    const auto key = std::find (snapshot->keys.begin(), snapshot->keys.end(), (std::uint8_t) note);
    const auto index = (size_t) std::distance (snapshot->keys.begin(), key);
    if (key == snapshot->keys.end() || index >= snapshot->entries.size())
        return false;

    const auto& entry = snapshot->entries[index];
    item.arrangementUid = entry.arrangementUid;
    item.trackUid = entry.trackUid;
    item.clipUid = entry.clipUid;
    item.loopGrid = entry.loopGrid;
    item.raw = entry.raw;
    // Everything the item holds shares the snapshot's ownership: the binding frees a replaced
    // snapshot on the message thread once nothing else holds it, so the audio thread, letting go of
    // an item or a player's sequence, never frees one.
    item.sequence = ::Quorel::Playback::LivePlaybackEngine::SequencePtr (snapshot, entry.sequence.get());
    item.openEnded = entry.openEnded;
    item.childParts = std::shared_ptr<const void> (snapshot, entry.childParts.get());
    if (entry.childParts != nullptr)
    {
        item.progressMode = entry.childParts->progressMode;
        item.progressLength = entry.childParts->progressLength;
        item.progressTrackUid = entry.childParts->progressTrackUid;
    }
    return entry.sequence != nullptr;
}

std::optional<bool> PluginAudioProcessor::LiveHost::hasBoundKeys() noexcept
{
    const auto snapshot = processor.bindModel.getSnapshot();
    if (snapshot == nullptr)
        return std::nullopt;
    return !snapshot->keys.empty();
}

bool PluginAudioProcessor::LiveHost::getChildPart (const ::Quorel::Playback::LivePlaybackEngine::PlayItem& item,
                                                   std::uint32_t trackUid,
                                                   ::Quorel::Playback::LivePlaybackEngine::ChildPart& part) noexcept
{
    // Bound chords are the only items with child parts, and only this host fills them.
    const auto* parts = static_cast<const Bind::ChildParts*> (item.childParts.get());
    if (parts == nullptr)
        return false;

    const auto found = parts->parts.find (trackUid);
    if (found == parts->parts.end() || found->second.sequence == nullptr)
        return false;

    part.sequence = ::Quorel::Playback::LivePlaybackEngine::SequencePtr (item.childParts, found->second.sequence.get());
    part.loops = found->second.loops;
    return true;
}

std::uint32_t
PluginAudioProcessor::LiveHost::getChildTrackUid (const ::Quorel::Playback::LivePlaybackEngine::PlayItem& item,
                                                  int index) noexcept
{
    const auto* parts = static_cast<const Bind::ChildParts*> (item.childParts.get());
    if (parts == nullptr || index < 0 || index >= (int) parts->childTrackUids.size())
        return 0;
    return *std::next (parts->childTrackUids.begin(), index);
}

bool PluginAudioProcessor::LiveHost::applyKeysLock (const juce::MidiBuffer& input, juce::MidiBuffer& output,
                                                    std::uint32_t clipUid, std::uint32_t arrangementUid, int from,
                                                    int to,
                                                    const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    auto position = block;
    if (position.hostStarted)
    {
        position.startPpq = std::ceil (position.startPpq);
        if (position.jump.has_value())
            position.jump->toPpq = position.startPpq;
    }
    processor.keysLock.process (input, output, clipUid, arrangementUid, from, to, position);
    return true;
}

void PluginAudioProcessor::LiveHost::setKeysLockPreviewClip (std::uint32_t clipUid,
                                                             std::uint32_t arrangementUid) noexcept
{
    processor.keysLock.setPreviewClip (clipUid, arrangementUid);
}

bool PluginAudioProcessor::LiveHost::isZoneKey (int note) noexcept
{
    return processor.keyboardStateManager.hasKeyState (note, 7);
}

void PluginAudioProcessor::LiveHost::selectZoneKey (int note) noexcept
{
    processor.zoneKeySelection.note.store (note);
    processor.zoneKeySelection.triggerAsyncUpdate();
}

void PluginAudioProcessor::ZoneKeySelection::handleAsyncUpdate()
{
    const int key = note.exchange (-1);
    if (key < 0)
        return;

    if (const int slot = processor.getCreateViewSlot (key - 36); slot >= 0)
        processor.bindHost.requestBindZone (slot);
}

void PluginAudioProcessor::LiveHost::setPlayedKey (int note, bool on) noexcept
{
    processor.keyboardStateManager.setKeyState (note, 1, on);
}

void PluginAudioProcessor::LiveHost::clearPlayedKeys() noexcept
{
    processor.keyboardStateManager.setAllKeysState (1, false);
}

void PluginAudioProcessor::LiveBoundKeysFollower::onBoundKeysChanged (const Bind::Model::Keys&)
{
    processor.liveEngine.boundKeysChanged();
}

void PluginAudioProcessor::LivePlaybackFollower::onLivePlaybackChanged (std::uint32_t arrangementUid,
                                                                        std::uint32_t trackUid, std::uint32_t clipUid,
                                                                        int kind)
{
    if (auto* suggest = processor.getSuggestModel())
        suggest->onLivePlaybackChanged (arrangementUid, trackUid, clipUid, kind);
}

void PluginAudioProcessor::writePlaybackState (juce::ValueTree& sequencer)
{
    if (auto engines = getPlaybackEngineManager())
        sequencer.setProperty (playbackProperty,
                               Core::Sequencer::SerializedData::toBase64 (engines->serialize().toBinary()), nullptr);
}

bool PluginAudioProcessor::restorePlaybackState (const juce::ValueTree& sequencer)
{
    auto engines = getPlaybackEngineManager();
    const auto deferred = std::exchange (engineSequencesDeferred, false);
    const auto buildDeferredSequences = [&engines, deferred]
    {
        if (deferred && engines != nullptr)
            engines->updateAllSequences();
    };

    if (!sequencer.getProperty (playbackProperty).isString())
    {
        buildDeferredSequences();
        return true;
    }

    const auto document =
        Core::Sequencer::SerializedData::fromString (sequencer.getProperty (playbackProperty).toString());

    if (document.empty() || engines == nullptr)
    {
        buildDeferredSequences();
        return false;
    }

    if (auto link = engines->deserialize (document))
        link();

    return !engines->restoreFailed();
}

//==============================================================================
void PluginAudioProcessor::installRecordingCallbacks (ProcessorParameters& own)
{
    // Both arrive on the audio thread and only set switches.
    own.metronomeEnabled.onChange = [this] (float value)
    {
        metronome.setMode (value > 0.5f ? ::Quorel::Playback::Metronome::everyBeat
                                        : ::Quorel::Playback::Metronome::countInOnly);
    };
    own.captureMidi.onChange = [this] (float value) { midiCapture.setRecording (value > 0.5f); };
}

void PluginAudioProcessor::recordAndClick (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                           int numSamples,
                                           const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const double bpm = transport.getBpm();
    midiCapture.setBpm (bpm);
    trackRecorder.getRecorder().setBpm (bpm);

    trackRecorder.processBlock (midi, numSamples, block);
    metronome.process (buffer, numSamples, block);
}

void PluginAudioProcessor::armRecording (unsigned int trackUid)
{
    trackRecorder.arm (trackUid, createRecordingCallback());
    updateLiveInputTarget();
}

void PluginAudioProcessor::TransportFollower::onRunningStateChanged (bool playing)
{
    if (!playing)
    {
        processor.trackRecorder.stopRecording();
        processor.updateLiveInputTarget();
    }
    else
        processor.liveEngine.requestStop (true);
}

//==============================================================================
namespace
{
constexpr const char* wasFollowerProperty = "Was_Follower";
constexpr const char* wasLeaderProperty = "Was_Leader";
constexpr const char* disconnectTitle = "Disconnect From Live Sync";
constexpr const char* disconnectMessage =
    "This action will remove this instance from Live Sync - it will no longer follow the leader.";
} // namespace

void PluginAudioProcessor::createAllScalesFilters()
{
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
    browse.removeListener (&liveSyncHost);
    syncManager.reset();
}

void PluginAudioProcessor::writeLiveSyncRoles (juce::ValueTree& state) const
{
    if (syncManager == nullptr)
        return;

    state.setProperty (wasFollowerProperty, syncManager->isFollowing(), nullptr);
    state.setProperty (wasLeaderProperty, syncManager->isLeader(), nullptr);
}

void PluginAudioProcessor::leaveLiveSyncForRestore()
{
    if (syncManager != nullptr && syncManager->isFollowing())
        syncManager->leaveLiveSync();
}

void PluginAudioProcessor::rejoinLiveSyncAfterRestore()
{
    if (syncManager == nullptr)
        return;

    juce::WeakReference<PluginAudioProcessor> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis]
        {
            auto* processor = weakThis.get();

            if (processor == nullptr || processor->syncManager == nullptr)
                return;

            const auto& tree = processor->parameterManager.getState();
            processor->syncManager->restoreRole (static_cast<bool> (tree.getProperty (wasLeaderProperty, false)),
                                                 static_cast<bool> (tree.getProperty (wasFollowerProperty, false)));
        });
}

float PluginAudioProcessor::FilterParameters::getValue (const juce::String& id) const
{
    return processor.parameterManager.getValue (id);
}

void PluginAudioProcessor::FilterParameters::setValue (const juce::String& id, float value)
{
    processor.parameterManager.setValue (id, Core::Parameters::AttachmentValue (value), false);
}

void PluginAudioProcessor::FilterParameters::addListener (const juce::String& id, State::AllScalesFilters& target)
{
    filters = &target;
    processor.parameterManager.addListener (id, this);
}

void PluginAudioProcessor::FilterParameters::removeListener (const juce::String& id, State::AllScalesFilters&)
{
    processor.parameterManager.removeListener (id, this);
}

void PluginAudioProcessor::FilterParameters::parameterChanged (const juce::String& id, float value)
{
    if (filters != nullptr)
        filters->parameterChanged (id, value);
}

std::optional<Core::MusicTheory::ScaleId> PluginAudioProcessor::LiveSyncHost::getSelectedScale()
{
    if (const auto scale = processor.browse.getSelectedScale())
        return scale->getScaleId();
    return std::nullopt;
}

void PluginAudioProcessor::LiveSyncHost::selectScale (const Core::MusicTheory::ScaleId& scale)
{
    processor.browse.setSelectedScale (scale);
}

void PluginAudioProcessor::LiveSyncHost::setAutoSyncParameter (bool on)
{
    processor.parameterManager.setValue (Ids::autoSync, Core::Parameters::AttachmentValue (on ? 1 : 0), true);
}

void PluginAudioProcessor::LiveSyncHost::askToDisconnect (std::function<void (int)> done)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (disconnectTitle)
                       .withMessage (disconnectMessage)
                       .withButton ("Ok")
                       .withButton ("Cancel");

    if (auto* editor = processor.getActiveEditor(); editor != nullptr && editor->getNumChildComponents() > 0)
        options = options.withAssociatedComponent (editor->getChildComponent (0));

    juce::AlertWindow::showAsync (options, [done = std::move (done)] (int result) { done (result); });
}

juce::File PluginAudioProcessor::LiveSyncHost::getRegistryFile() { return DataFolders::getLiveSyncRegistryFile(); }

void PluginAudioProcessor::LiveSyncHost::colourSettingsChanged (State::ColourSettings)
{
    if (processor.syncManager != nullptr)
        processor.syncManager->colourSettingsChanged();
}

//==============================================================================
// Keys-lock chord mute: while a chord-based keys-lock type is on, the master track's chords are
// held back so that only the played keys sound.
void PluginAudioProcessor::updateKeysLockChordMute()
{
    const auto& ids = chordMuteParameterIds;
    const int type = Core::Parameters::ParameterManager::toInt (parameterManager.getValue (ids.type));
    const bool mute = parameterManager.getValue (ids.mute) != 0.0f && parameterManager.getValue (ids.power) != 0.0f
                      && type >= 3 && type <= 5;

    // The callbacks run on the audio thread; the manager is told on the message thread.
    if (keysLockChordMute.exchange (mute) != mute)
        chordMuteUpdate.triggerAsyncUpdate();
}

void PluginAudioProcessor::ChordMuteUpdate::handleAsyncUpdate()
{
    if (auto engines = processor.getPlaybackEngineManager())
        engines->setMasterTrackSequenceSuppressed (processor.keysLockChordMute.load());
}

//==============================================================================
// The restore's own steps and "New Session".
PluginAudioProcessor::SuggestionSettings PluginAudioProcessor::takeSuggestionObjects()
{
    const auto valueOf = [this] (Suggest::ParamSet::Index index)
    { return parameterManager.getValue (suggestParamSet.getParam (index).id); };

    // The parameters already hold the restored values; the objects still hold the previous ones.
    SuggestionSettings settings;
    settings.mode = Core::Parameters::ParameterManager::toInt (valueOf (Suggest::ParamSet::mode));
    settings.live = valueOf (Suggest::ParamSet::live) != 0.0f;
    settings.minimizeMovement = valueOf (Suggest::ParamSet::minimizeMovement) != 0.0f;
    settings.autoDetect = valueOf (Suggest::ParamSet::autoDetect) != 0.0f;

    suggestModel.reset();
    arrangementAutoDetect.reset();
    analysisAutoDetect.reset();
    return settings;
}

void PluginAudioProcessor::rebuildSuggestionObjects (const SuggestionSettings& settings)
{
    arrangementAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (fixedArrangements[FixedArrangements::arrange], this, &undoManager);
    arrangementAutoDetect->setAttachOnly (true);

    suggestModel = std::make_unique<Suggest::Model> (
        *project, *dataLibrary, browse, [this] { return parameterManager.getValue (Ids::suggestOpen) != 0.0f; });
    suggestModel->setMode (settings.mode);
    suggestModel->setMinimizeMovement (settings.minimizeMovement);
    suggestModel->setLive (settings.live);
    arrangementAutoDetect->setEnabled (settings.autoDetect);

    analysisAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (fixedArrangements[FixedArrangements::analyse], this, &undoManager);
    analysisAutoDetect->setEnabled (true);
    analysisAutoDetect->setAttachOnly (true);
}

bool PluginAudioProcessor::restoreTransportState (const juce::ValueTree& sequencer)
{
    if (!sequencer.getProperty (transportProperty).isString())
        return true;

    const auto document =
        Core::Sequencer::SerializedData::fromString (sequencer.getProperty (transportProperty).toString());
    if (document.empty())
        return false;

    if (auto apply = transport.deserialize (document))
        apply();
    return true;
}

void PluginAudioProcessor::showFailedToLoadAlert (const juce::String& title, const juce::String& message)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton ("Ok");

    if (auto* editor = getActiveEditor(); editor != nullptr && editor->getNumChildComponents() > 0)
        options = options.withAssociatedComponent (editor->getChildComponent (0));

    juce::AlertWindow::showAsync (options, nullptr);
}

void PluginAudioProcessor::syncTimeSignatureParameters()
{
    if (standalone)
        return;

    const auto signature = transport.getTimeSignature();
    const auto& choices = processorParameters->timeSigDen.choices;

    for (int index = 0; index < choices.size(); ++index)
    {
        if (choices[index].getIntValue() != signature.denominator)
            continue;

        parameterManager.setValue (Ids::timeSigNum,
                                   Core::Parameters::AttachmentValue (static_cast<float> (signature.numerator)), true);
        parameterManager.setValue (Ids::timeSigDen, Core::Parameters::AttachmentValue (static_cast<float> (index)),
                                   true);
        return;
    }
}

void PluginAudioProcessor::applyPreferencesToParameters()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Read under the lock, set after it: a parameter's listeners may write the preferences.
    std::vector<std::pair<juce::String, float>> values;
    juce::var noSound;
    {
        const juce::ScopedReadLock lock (preferences.getLock());
        const auto& tree = preferences.getTree();

        const auto take = [&] (const Core::Parameters::ParamData& record)
        {
            const juce::Identifier key (record.id);
            if (!isPreferenceParameter (record.id) || !tree.hasProperty (key))
                return;
            // The file is anyone's to edit: its number may be NaN, or beyond the record's range.
            const auto value = static_cast<double> (tree.getProperty (key));
            values.emplace_back (record.id, Core::Parameters::ParameterManager::boundedValue (record, value));
        };

        for (const auto& record : playbackParamSet.getParams())
            take (record);
        for (const auto& record : preferenceBackedRecords)
            take (record);

        noSound = tree.getProperty (Ids::defaultInstrumentNoSound);
    }

    for (const auto& [id, value] : values)
        parameterManager.setValue (id, Core::Parameters::AttachmentValue (value), true);

    const auto engines = getPlaybackEngineManager();
    auto* main = getMainArrangement();
    if (noSound.isVoid() || engines == nullptr || main == nullptr)
        return;

    const auto defaultSound = Core::Sampler::SoundBankLibrary::defaultSoundId;
    for (const auto& track : main->getTracks())
    {
        auto* engine = track != nullptr ? engines->getEngineForTrack (track->getUid()) : nullptr;
        if (engine == nullptr)
            continue;

        if (static_cast<bool> (noSound))
            engine->setInstrumentId ({});
        else if (engine->getInstrumentName().isEmpty() && soundBankLibrary->getSoundName (defaultSound).isNotEmpty())
            engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (defaultSound));
    }
}

void PluginAudioProcessor::resetToDefaultSettings()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& velocityRecord = playbackParamSet.getParam (Playback::ParamSet::defaultVelocity);
    const auto& octaveRecord = playbackParamSet.getParam (Playback::ParamSet::bindOctave);
    const auto velocity = parameterManager.getValue (velocityRecord.id);
    const auto octave = Core::Parameters::ParameterManager::toInt (parameterManager.getValue (octaveRecord.id));

    transport.rewindToStart();
    transport.stop (::Quorel::Playback::Transport::StopSource::User);

    const auto wasResetting = std::exchange (resetting, true);
    setStateInformation (defaultSnapshot.getData(), static_cast<int> (defaultSnapshot.getSize()));
    if (presetManager != nullptr)
        presetManager->resetCurrentPreset();

    // Posted after the restore, so it runs after it.
    juce::WeakReference<PluginAudioProcessor> weakThis (this);
    juce::MessageManager::callAsync (
        [weakThis, velocityId = velocityRecord.id, velocity, octaveId = octaveRecord.id, octave]
        {
            if (auto* processor = weakThis.get())
            {
                auto& parameters = processor->parameterManager;
                parameters.setValue (velocityId, Core::Parameters::AttachmentValue (velocity), true);
                parameters.setValue (octaveId, Core::Parameters::AttachmentValue (octave), true);
            }
        });

    resetting = wasResetting;
}

//==============================================================================
// User presets and chord-set files.
juce::File PluginAudioProcessor::getUserPresetFolder() const
{
    return presetManager != nullptr ? presetManager->getUserPresetFolder() : juce::File();
}

juce::File PluginAudioProcessor::getUserChordSetFolder() const { return dataLibrary->userFolder; }

void PluginAudioProcessor::saveChordSetFile (const juce::File& file, unsigned int arrangementUid,
                                             std::vector<unsigned int> clipUids)
{
    const auto arrangement = project->getArrangement (arrangementUid);
    if (!ChordSetFiles (getUserChordSetFolder()).save (*dataLibrary, file, arrangement.get(), std::move (clipUids))
        && showAlert)
        showAlert (chordSetWriteFailedTitle, {});
}

void PluginAudioProcessor::exportChordSet (const juce::File& file, int source)
{
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement;
    if (source == 1)
        arrangement = getAnalyseArrangement().lock();
    else if (source == 2)
        arrangement = fixedArrangements[FixedArrangements::arrange];
    else if (source == 3)
        arrangement = fixedArrangements[FixedArrangements::chordSet];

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
namespace
{
constexpr double recordingTicksPerQuarterNote = 960.0;
constexpr int quantizeOnSixteenths = 12;

/** Copies the notes of the source's content [from, to) into the target, moved to start at at and
    cut at targetEnd; a note that lasts to its clip's end ends at to. */
void copyClipNotes (const Core::Sequencer::NoteSequence& source, double from, std::optional<double> to,
                    Core::Sequencer::NoteSequence& target, double at, double targetEnd,
                    const Core::Sequencer::ActionContext& ctx)
{
    for (const auto& note : source.getSortedNotes())
    {
        if (note->start < from || (to.has_value() && note->start >= *to))
            continue;

        const double newStart = at + note->start - from;
        if (newStart < 0.0 || newStart >= targetEnd)
            continue;

        double noteEnd = note->length < 0.0 ? to.value_or (note->start) : note->start + note->length;
        if (to.has_value())
            noteEnd = std::min (noteEnd, *to);

        const double length = std::min (noteEnd - note->start, targetEnd - newStart);
        if (!(length > 0.0))
            continue;

        target.clearRange (newStart, length, note->key, ctx);
        target.createNote ({note->key, note->velocity, newStart, length}, ctx);
    }
}
} // namespace

MidiSequenceRecorder::SegmentsCallback PluginAudioProcessor::createRecordingCallback()
{
    juce::WeakReference<PluginAudioProcessor> owner (this);

    return [owner] (std::vector<MidiSequenceRecorder::RecordingSegment> segments)
    {
        juce::MessageManager::callAsync (
            [owner, segments = std::move (segments)]() mutable
            {
                auto* alive = owner.get();
                if (alive == nullptr)
                    return;

                const auto uid = alive->trackRecorder.getRecordingTrackUid();
                if (uid == 0)
                    return;

                alive->onRecordingFinished (uid, std::move (segments));
                alive->updateLiveInputTarget();
                alive->trackRecorder.reset();
            });
    };
}

void PluginAudioProcessor::onRecordingFinished (unsigned int trackUid,
                                                std::vector<MidiSequenceRecorder::RecordingSegment> segments)
{
    namespace Sequencer = Core::Sequencer;

    if (segments.empty() || trackRecorder.getState() != ::Quorel::Playback::MidiTrackRecorder::stopping)
        return;

    auto* main = getMainArrangement();
    const auto track = main != nullptr ? main->getTrack (trackUid) : nullptr;
    if (track == nullptr || !track->isDetached())
        return;

    const auto [first, last] = trackRecorder.getRecordedRange();
    double start = std::max (0.0, first * recordingTicksPerQuarterNote);
    double end = std::max (0.0, last * recordingTicksPerQuarterNote);

    if (const double grid = getGridLengthBeats (-1.0) * recordingTicksPerQuarterNote; grid > 0.0)
    {
        start = std::floor (start / grid) * grid;
        end = std::ceil (end / grid) * grid;
    }

    const double length = end - start;
    if (!(length > 0.0))
        return;

    const Sequencer::ScopedTransaction scope (undoManager, "Record User Track");
    const Sequencer::ActionContext ctx;

    const auto inside = track->splitAndGetClipUidsInInterval (start, length, 0.0, ctx);
    const auto recordedUid = main->createNoteSequenceClip ("Recorded", false, ctx);
    const auto recorded = main->getClip (recordedUid);
    auto* target = recorded != nullptr ? recorded->getNoteSequence() : nullptr;
    if (target == nullptr)
        return;

    for (const auto clipUid : inside)
    {
        const auto clip = clipUid != recordedUid ? main->getClip (clipUid) : nullptr;
        const auto* notes = clip != nullptr ? clip->getNoteSequence() : nullptr;
        const auto meta = track->getClipMeta (clipUid);

        if (notes != nullptr && meta.has_value())
            copyClipNotes (*notes, meta->contentOffset, meta->contentOffset + meta->timeInterval.length, *target,
                           meta->timeInterval.start - start, length, ctx);
    }

    for (const auto& segment : segments)
    {
        if (segment.sequence == nullptr)
            continue;

        const auto tempUid = main->createNoteSequenceClip ("temp", false, ctx);
        if (const auto temp = main->getClip (tempUid); temp != nullptr && temp->getNoteSequence() != nullptr)
        {
            const double segmentStart = segment.startPpq * recordingTicksPerQuarterNote;
            ::Quorel::Playback::addRecordedNotesToSequence (*temp->getNoteSequence(), *segment.sequence, -segmentStart);
            copyClipNotes (*temp->getNoteSequence(), 0.0, std::nullopt, *target, segmentStart - start, length, ctx);
        }
        main->deleteClip (tempUid, ctx);
    }

    for (const auto clipUid : inside)
        main->deleteClip (clipUid, ctx);

    track->attachClip (recordedUid, start, length, ctx);

    using Humanize = Sequencer::Humanize::Transform;
    if (const auto humanize = target->getAttachedTransformOfType (typeid (Humanize), true).lock())
    {
        humanize->getProperties().set<int> (Humanize::modeKey, Humanize::modeQuantize, ctx);
        humanize->getProperties().set<int> (Humanize::resolutionKey, quantizeOnSixteenths, ctx);
    }
}

void PluginAudioProcessor::stopRecording()
{
    trackRecorder.stopRecording();
    updateLiveInputTarget();
}

void PluginAudioProcessor::updateLiveInputTarget()
{
    using Recorder = ::Quorel::Playback::MidiTrackRecorder;

    unsigned int uid = 0;
    std::uint32_t kind = noLiveInput;
    const int state = trackRecorder.getState();

    if (state == Recorder::armed || state == Recorder::recording)
    {
        uid = trackRecorder.getRecordingTrackUid();
        kind = uid != 0 ? recordedTrackInput : noLiveInput;
    }
    else
    {
        uid = liveMidiInputTrack.load();
        kind = uid != 0 ? chosenTrackInput : noLiveInput;
    }

    const std::lock_guard<std::mutex> lock (engineManagerMutex);
    if (engineManager == nullptr)
        return;

    engineManager->setArmedTrackUid (uid);
    liveInputTarget.store (((std::uint64_t) uid << 32) | kind);
}

unsigned int PluginAudioProcessor::liveInputTrackForBlock() const noexcept
{
    using Recorder = ::Quorel::Playback::MidiTrackRecorder;

    const auto target = liveInputTarget.load();
    switch (liveInputTargetKind (target))
    {
        case recordedTrackInput:
        {
            // Only an armed or running take receives the input; during the count-in and after the
            // stop it goes to the chosen live-input track.
            const int state = trackRecorder.getState();
            if (state == Recorder::armed || state == Recorder::recording)
                return liveInputTargetUid (target);
            return liveMidiInputTrack.load();
        }
        case chosenTrackInput:
            return liveInputTargetUid (target);
        default:
            return 0;
    }
}

bool PluginAudioProcessor::startExport (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                                        ExportThread::FinishedCallback finished)
{
    if (exportRunning || (exportThread != nullptr && exportThread->isThreadRunning()))
        return false;

    const bool supportedFormat =
        settings.bitsPerSample == 16 || settings.bitsPerSample == 24 || settings.bitsPerSample == 32;
    if (!supportedFormat || !(settings.sampleRate > 0.0) || !(transport.getBpm() > 0.0))
        return false;

    exportThread = std::make_unique<ExportThread> (*this, settings, std::move (progress), std::move (finished));
    exportRunning = exportThread->startThread (juce::Thread::Priority::high);
    return exportRunning;
}

void PluginAudioProcessor::finishExport (const ExportThread::Outcome& outcome)
{
    if (outcome.progress != nullptr)
        outcome.progress (1.0f);

    transport.stop (::Quorel::Playback::Transport::StopSource::User);
    transport.setIsLooping (outcome.looping);
    setNonRealtime (false);

    if (outcome.sampleRate > 0.0 && outcome.blockSize > 0)
        prepareToPlay (outcome.sampleRate, outcome.blockSize);

    exportRunning = false;

    if (outcome.finished != nullptr)
        outcome.finished (outcome.result);
}

bool PluginAudioProcessor::exportMidiFile (const MidiExportSettings& settings)
{
    const auto* main = getMainArrangement();
    if (main == nullptr)
        return false;

    double start = 0.0, end = 0.0;
    if (const auto [loopStart, loopEnd] = transport.getLoopPointsInQuarterNotes();
        settings.loopRange && loopStart < loopEnd)
    {
        start = loopStart * MidiFileExport::ticksPerQuarterNote;
        end = loopEnd * MidiFileExport::ticksPerQuarterNote;
    }
    else
    {
        end = MidiFileExport::getContentEnd (*main);
        if (!(end > 0.0))
            return false;
    }

    return MidiFileExport::write (MidiFileExport::render (*main, start, end, settings.singleTrack),
                                  settings.outputFile);
}

} // namespace Quorel::Plugin
