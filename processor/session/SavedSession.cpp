/*
 * Turns the plug-in's live session into one binary blob and rebuilds a session from such a blob. A
 * save lets the parameters write their tree and adds the sync roles, the page states and, under
 * one child, the project, the engines and the transport as text. A restore loads the tree first,
 * then reads those parts back out of it, the project before the engines that play it.
 * HostStateCalls decides when and on which thread either runs, through the callbacks the
 * constructor gives it. The default snapshot has to be taken before a reset, which posts it as a
 * restore.
 */
#include "processor/session/SavedSession.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"
#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/StateRestoreHooks.h"
#include "processor/parameters/GlobalTransformEdits.h"
#include "processor/parameters/ProcessorParameters.h"
#include "processor/presets/PresetManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/EditCount.h"
#include "state/create/CreateArrangementManager.h"
#include "state/suggest/Model.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Quorel::Plugin
{
namespace
{
namespace Ids = ParameterIds;

// Saved sessions are read back by these names, so a renamed one would look absent and its part
// would be skipped without an error. The transport's name serves twice: as base64 text below the
// Sequencer child of a blob, and as raw bytes in the tree that uncountedState builds for
// comparison.
constexpr const char* sequencerChild = "Sequencer";
constexpr const char* projectProperty = "Project";
constexpr const char* playbackProperty = "Playback";
constexpr const char* transportProperty = "Transport";
constexpr const char* onboardingProperty = "Onboarding_Shown";
constexpr const char* wasFollowerProperty = "Was_Follower";
constexpr const char* wasLeaderProperty = "Was_Leader";

constexpr const char* failedToLoadTitle = "Failed to load";
constexpr const char* failedToLoadMessage =
    "Unfortunately, some of the data appears to have been stored incorrectly and could not be loaded.\n\n"
    "Please consider reverting to an earlier version of your preset or project.";
} // namespace

//==============================================================================
SavedSession::SavedSession (Parts sessionParts) :
    parts (std::move (sessionParts)),
    calls ({.write =
                [this] (juce::MemoryBlock& destination)
            {
                applyPendingChanges();
                write (destination);
            },
            .restore = [this] (const juce::MemoryBlock& state, bool wasResetting) { restore (state, wasResetting); },
            .hostChanges = [this] { return static_cast<std::uint64_t> (parts.parameters.getChangeCount()); },
            .modelEdits = [] { return Core::Sequencer::editCount(); },
            .uncountedState = [this] { return uncountedState(); },
            .parameters = parts.parameters,
            .treeType = PluginAudioProcessor::stateTreeType,
            .header = PluginAudioProcessor::stateHeader})
{
}

SavedSession::~SavedSession()
{
    // The callbacks held by calls capture this, so host calls have to be ended before the members
    // go. Cancelling the update then drops a handleAsyncUpdate that is posted but has not run,
    // which would reach into parts.
    calls.close();
    cancelPendingUpdate();
}

void SavedSession::applyPendingChanges()
{
    // A host's change made on another thread reaches the models a message later; a save writes
    // the parameters together with what they set.
    parts.parameters.deliverPendingChanges();
    // Comes second because delivering the parameters' changes can itself post global edits; the
    // other way round, those would be left over for a later message.
    parts.globalTransformEdits->applyPending();
}

// Builds a tree that is only compared with the one from the last write and never read back into
// the session. Of the parameters' tree it copies the properties alone, not the child nodes, since
// hostChanges already counts the parameter values.
juce::ValueTree SavedSession::uncountedState()
{
    juce::ValueTree state ("Uncounted");
    // The editor keeps view settings (its scale) as properties of the parameters' tree.
    const auto& live = parts.parameters.getState();
    for (int index = 0; index < live.getNumProperties(); ++index)
        state.setProperty (live.getPropertyName (index), live.getProperty (live.getPropertyName (index)), nullptr);
    // Written after the copied properties, so that the roles and the flag as they stand now
    // replace those the live tree still carries from the last restore.
    writeLiveSyncRoles (state);
    state.setProperty (onboardingProperty, onboardingShown, nullptr);
    parts.browse.serialize (state);
    parts.create.saveState (state);
    parts.fretboardModel.saveState (state);
    parts.bindModel.saveState (state);
    // Raw bytes are enough here, since a binary property compares by content; the base64 form is
    // needed only in the blob.
    juce::MemoryBlock transport;
    {
        const auto binary = parts.transport.serialize().toBinary();
        transport.append (binary.data(), binary.size());
    }
    state.setProperty (transportProperty, transport, nullptr);
    return state;
}

// Fixes the present session as the one a reset goes back to, and gives the same blob to calls as
// its first kept session, so a save before any change returns it without writing again. The
// standalone passes keep as false: no timer then follows the changes, but saves still work.
void SavedSession::takeDefaultSnapshot()
{
    // write appends, so this counts on an empty snapshot; a second call would put another blob
    // behind the first.
    write (defaultSnapshot);
    calls.start (defaultSnapshot, !processor.isStandalone());
}

// For ending the calls while the parts still exist. From here on a host thread's save gets the
// last kept blob and a restore asked for does nothing, while a save on the message thread still
// writes.
void SavedSession::stopKeeping()
{
    calls.close();
    cancelPendingUpdate();
}

// Appends the header and then the tree. When the parameters have no state it appends nothing,
// which HostStateCalls::saveHere recognises by the empty block and then leaves the kept session as
// it was.
void SavedSession::write (juce::MemoryBlock& destination)
{
    auto& parameters = parts.parameters;
    // Writing can edit the models, as writeStateModels may reapply a held scale; suspended, the
    // undo manager does not turn a save into an undo step.
    const Core::Sequencer::UndoManager::ScopedSuspend suspension (parts.undoManager);

    if (parameters.getValueTreeState() == nullptr)
        return;

    juce::MemoryBlock tree;
    parameters.writeState (tree,
                           [this] (juce::ValueTree& state)
                           {
                               writeLiveSyncRoles (state);
                               state.setProperty (onboardingProperty, onboardingShown, nullptr);
                               // The models go before the sequencer: the scale that may be
                               // reapplied here edits the models, and the project has to be
                               // serialised after that edit to contain it.
                               writeStateModels (state);
                               writeSequencerState (state);
                           });

    // The header stays outside the tree. HostStateCalls::restore compares it and strips it, so
    // restore below receives only what follows it.
    destination.append (PluginAudioProcessor::stateHeader, PluginAudioProcessor::stateHeaderSize);
    destination.append (tree.getData(), tree.getSize());
}

void SavedSession::writeSequencerState (juce::ValueTree& state)
{
    // Reuses the child that a restored tree already has. A second child of the same name would
    // never be read, since getChildWithName returns the first.
    auto sequencer = state.getOrCreateChildWithName (sequencerChild, nullptr);
    const auto binary = parts.project.serialize().toBinary();
    sequencer.setProperty (projectProperty, Core::Sequencer::SerializedData::toBase64 (binary), nullptr);
    writePlaybackState (sequencer);
    sequencer.setProperty (transportProperty,
                           Core::Sequencer::SerializedData::toBase64 (parts.transport.serialize().toBinary()), nullptr);
}

void SavedSession::writePlaybackState (juce::ValueTree& sequencer)
{
    // Without an engine manager the property is left out, which restorePlaybackState accepts as
    // nothing to restore rather than as a failure.
    if (auto engines = processor.getPlaybackEngineManager())
        sequencer.setProperty (playbackProperty,
                               Core::Sequencer::SerializedData::toBase64 (engines->serialize().toBinary()), nullptr);
}

void SavedSession::writeStateModels (juce::ValueTree& state)
{
    // Hosts may save from other threads; a held scale is applied only where the model may be edited.
    if (parts.createSections != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        parts.createSections->reapplyChordSet();

    // uncountedState serialises the same four. A page state added here has to be added there too,
    // unless a count follows it, or its changes alone would not get the kept session written
    // again.
    parts.browse.serialize (state);
    parts.create.saveState (state);
    parts.fretboardModel.saveState (state);
    parts.bindModel.saveState (state);
}

void SavedSession::writeLiveSyncRoles (juce::ValueTree& state) const
{
    // Leaves both properties untouched, so a tree that already carries roles from a restore keeps
    // them; rejoinLiveSyncAfterRestore reads them.
    if (parts.syncManager == nullptr)
        return;

    state.setProperty (wasFollowerProperty, parts.syncManager->isFollowing(), nullptr);
    state.setProperty (wasLeaderProperty, parts.syncManager->isLeader(), nullptr);
}

//==============================================================================
void SavedSession::handleAsyncUpdate()
{
    // Repeats the last two steps of restore one message later, for changes that were still on
    // their way when it returned: they are delivered first, so that the clearing also removes the
    // undo steps they record.
    applyPendingChanges();
    parts.undoManager.clearUndoHistory();
}

// Whatever holds the old session lets go first, then the parameters, project, engines, transport
// and page states are read in that order, each only if those before it succeeded. A failure
// part-way does not roll back what was already loaded. The rebinding, the observers' calls and the
// sync rejoin run in either case, so the session stays usable, and the alert comes last.
void SavedSession::restore (const juce::MemoryBlock& state, bool wasResetting)
{
    JUCE_ASSERT_MESSAGE_THREAD

    processor.setChordSetListViewMode (-1);
    auto& parameters = parts.parameters;
    bool failed = false;
    std::function<void()> linkStateModels;
    {
        const juce::ScopedLock lock (parts.stateLock);
        leaveLiveSyncForRestore();

        // Undo steps and copied clips refer to the session that is about to go. Recording is then
        // suspended to the end of this block, so the rebuild makes no undo steps of its own.
        parts.undoManager.clearUndoHistory();
        parts.project.getClipClipboard().clear();
        const Core::Sequencer::UndoManager::ScopedSuspend suspension (parts.undoManager);

        // Null when no editor is open or the open one does not implement the hooks; the restore
        // then goes on without them.
        auto* hooks = dynamic_cast<StateRestoreHooks*> (processor.getActiveEditor());
        if (hooks != nullptr)
            hooks->prepareForStateRestore();

        parts.browseTracks.reset();
        // Being null is also a signal: if it still is after the loading, no project restore has
        // bound the sections again and bindStateModels has to do it.
        parts.createSections.reset();

        // A tree that cannot be read, or is of another kind, leaves the current state in place.
        if (parameters.loadState (state.getData(), static_cast<int> (state.getSize())))
        {
            // The restored detection source is no change of source: its recording stays as saved.
            parts.lastRecordingMode.store (Core::Parameters::ParameterManager::toInt (
                parameters.getValue (parts.processorParameters->recModes.id)));

            const auto& tree = parameters.getState();
            // A tree without the property leaves the flag as it is, rather than resetting it to
            // false.
            if (tree.hasProperty (onboardingProperty))
                onboardingShown = static_cast<bool> (tree.getProperty (onboardingProperty));

            // A missing child gives an invalid tree whose properties all read as void. The project
            // is then skipped and the two steps after it report success, so a state holding only
            // parameters loads without an alert.
            auto sequencer = tree.getChildWithName (sequencerChild);
            if (sequencer.getProperty (projectProperty).isString())
            {
                // The selected clips belong to the project about to be replaced.
                parts.clipSelection.clearSelection (true);
                failed = !restoreProject (sequencer);

                // Read: the state keeps no second copy of the document, which every save writes anew
                // in this place.
                sequencer.setProperty (projectProperty, juce::String(), nullptr);
            }
            // Skipped after an unreadable project: the old project is still in place then, and the
            // engines and the transport keep the state that goes with it.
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
        if (parts.createSections == nullptr)
            parts.bindStateModels();
        parts.browseTracks.rebuild();

        // Only a reset lays the user's preferences over the restored values; an ordinary session
        // keeps the values it was saved with.
        if (wasResetting)
            applyPreferencesToParameters();

        // The editor is looked up again because the one prepared above may have closed or been
        // replaced during the loading. The old pointer is then merely compared, never called.
        if (hooks != nullptr && hooks == dynamic_cast<StateRestoreHooks*> (processor.getActiveEditor()))
            hooks->stateRestored();

        if (parts.syncManager != nullptr)
            parts.syncManager->observeMainTrack();
        processor.notifyObservers<PluginAudioProcessor::Observer> ([] (PluginAudioProcessor::Observer* observer)
                                                                   { observer->stateRestored(); });

        // The bind model's second stage, held back until the sections are bound and the observers
        // have been told. It is empty when an earlier step failed.
        if (linkStateModels)
            linkStateModels();

        // Only a transport that has heard from the host knows its tempo and meter; before the first
        // block the blob's values stand.
        if (!processor.isStandalone() && parts.transport.getBpm() > 0.0)
        {
            syncTimeSignatureParameters();
            parameters.setValue (
                Ids::bpm, Core::Parameters::AttachmentValue (static_cast<float> (parts.transport.getBpm())), true);
        }

        triggerAsyncUpdate();
        rejoinLiveSyncAfterRestore();

        if (failed && processor.showAlert)
            processor.showAlert (failedToLoadTitle, failedToLoadMessage);
    }

    // The restored values' callbacks and the global edits they post run within the restore, so that
    // a save right after it holds what they set, whatever runs between; the history is cleared of
    // what they record.
    applyPendingChanges();
    parts.undoManager.clearUndoHistory();
}

// Returns whether the stored text gave a document. If it did not, the current project, its fixed
// arrangements and its suggestions all stay, and only the binding steps run again on them.
bool SavedSession::restoreProject (const juce::ValueTree& sequencer)
{
    auto& project = parts.project;
    const auto document =
        Core::Sequencer::SerializedData::fromString (sequencer.getProperty (projectProperty).toString());
    const bool loaded = !document.empty();

    SuggestionSettings kept;
    if (loaded)
    {
        // The suggestions' arrangement goes with the project it belongs to.
        kept = takeSuggestionObjects();
        // Together with the suggestion objects, the fixed arrangements have to be released before
        // deserialize, which replaces the arrangements they point to.
        processor.unbindFixedArrangements();
        if (auto link = project.deserialize (document))
            link();
    }

    // The project stays when its document could not be read: its six arrangements are bound again
    // rather than joined by new ones.
    FixedArrangements found = parts.fixedArrangements;
    if (loaded)
    {
        // The last arrangement with an identifier wins; the preview arrangements are never stored,
        // so they are created anew.
        found = {};
        // Sorts the loaded arrangements into their slots by identifier. A slot without a match
        // stays null: a document with no analyse arrangement leaves that one empty, hence the
        // check after the loop, and ensureFixedArrangements gets the gap to fill.
        for (const auto& [uid, arrangement] : project.getArrangements())
            for (const auto slot : {FixedArrangements::arrange, FixedArrangements::chordSet,
                                    FixedArrangements::scaleChordSet, FixedArrangements::analyse})
                if (arrangement->getIdentifier()
                    == FixedArrangements::descriptions[static_cast<size_t> (slot)].identifier)
                    found[slot] = arrangement;

        if (found[FixedArrangements::analyse] != nullptr)
            found[FixedArrangements::analyse]->setShouldApplyGlobalMotionTransform (true);
    }

    // Notes that the engines' sequences for the new project are still to be built.
    // restorePlaybackState, the next step after a successful load, takes the note back and has
    // them built where no playback document can be read.
    engineSequencesDeferred = loaded;
    processor.ensureFixedArrangements (found);

    // A kept project keeps its suggestions too: new ones would add a second suggestion arrangement.
    if (loaded)
        rebuildSuggestionObjects (kept);
    parts.liveEngine.observeProject (project);

    return loaded;
}

// True also when nothing was stored. False when there is stored text but it cannot be decoded,
// there is no engine manager to take it, or the engines report a failure after reading it.
bool SavedSession::restorePlaybackState (const juce::ValueTree& sequencer)
{
    auto engines = processor.getPlaybackEngineManager();
    // Read and cleared in one step, so that none of the returns below can leave it set for the
    // next restore.
    const auto deferred = std::exchange (engineSequencesDeferred, false);
    // For the two paths that return before deserialize. It does nothing when the project was kept,
    // whose engines already have their sequences.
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

bool SavedSession::restoreTransportState (const juce::ValueTree& sequencer)
{
    // Absent and unreadable differ: without the property the transport stays as it is and the step
    // succeeds, while text that decodes to nothing fails it and leads to the alert.
    if (!sequencer.getProperty (transportProperty).isString())
        return true;

    const auto document =
        Core::Sequencer::SerializedData::fromString (sequencer.getProperty (transportProperty).toString());
    if (document.empty())
        return false;

    if (auto apply = parts.transport.deserialize (document))
        apply();
    return true;
}

std::function<void()> SavedSession::restoreStateModels (const juce::ValueTree& state)
{
    const auto restorePageStates = [this, &state]
    {
        parts.create.deserialize (state);
        parts.fretboardModel.deserialize (state);
        parts.browse.deserialize (state);
    };
    // The sections, when bound, are handed the page restore to run themselves; without them the
    // page states are read directly.
    if (parts.createSections != nullptr)
        parts.createSections->restorePageStates (restorePageStates);
    else
        restorePageStates();
    const auto& zone = parts.playbackParamSet.getParam (Playback::ParamSet::bindZone);
    auto& parameters = parts.parameters;
    // The reader holds a copy of the record's id and refers to the parameters object, not to
    // locals of this function, so it stays valid if the returned function calls it after this one
    // has ended.
    return parts.bindModel.deserialize (
        state,
        [&parameters, id = zone.id] { return Core::Parameters::ParameterManager::toInt (parameters.getValue (id)); });
}

void SavedSession::leaveLiveSyncForRestore()
{
    // Only a follower leaves; a leader keeps its role through the restore. What is left here is
    // not remembered: the roles taken up afterwards are those the restored tree names.
    if (parts.syncManager != nullptr && parts.syncManager->isFollowing())
        parts.syncManager->leaveLiveSync();
}

void SavedSession::rejoinLiveSyncAfterRestore()
{
    if (parts.syncManager == nullptr)
        return;

    // Posted, so the role is taken up after restore has returned and released the state lock. The
    // weak reference watches the processor, not this object, so this object has to live as long as
    // the processor does.
    juce::WeakReference<PluginAudioProcessor> weakThis (&processor);
    juce::MessageManager::callAsync (
        [this, weakThis]
        {
            if (weakThis == nullptr || parts.syncManager == nullptr)
                return;

            // Read when the message runs instead of being captured. If two restores run before
            // either message, both messages see the roles left by the later one.
            const auto& tree = parts.parameters.getState();
            parts.syncManager->restoreRole (static_cast<bool> (tree.getProperty (wasLeaderProperty, false)),
                                            static_cast<bool> (tree.getProperty (wasFollowerProperty, false)));
        });
}

// Has to run between loading the parameters and replacing the project: the settings come from the
// new parameters, and the objects must be gone before the arrangements they work on.
SavedSession::SuggestionSettings SavedSession::takeSuggestionObjects()
{
    const auto valueOf = [this] (Suggest::ParamSet::Index index)
    { return parts.parameters.getValue (parts.suggestParamSet.getParam (index).id); };

    // The parameters already hold the restored values; the objects still hold the previous ones.
    SuggestionSettings settings;
    settings.mode = Core::Parameters::ParameterManager::toInt (valueOf (Suggest::ParamSet::mode));
    settings.live = valueOf (Suggest::ParamSet::live) != 0.0f;
    settings.minimizeMovement = valueOf (Suggest::ParamSet::minimizeMovement) != 0.0f;
    settings.autoDetect = valueOf (Suggest::ParamSet::autoDetect) != 0.0f;

    parts.suggestModel.reset();
    parts.arrangementAutoDetect.reset();
    parts.analysisAutoDetect.reset();
    return settings;
}

void SavedSession::rebuildSuggestionObjects (const SuggestionSettings& settings)
{
    // Needs ensureFixedArrangements to have run, since both detectors are attached to arrangements
    // taken from these slots.
    auto& arrangements = parts.fixedArrangements;
    auto* undoManager = &parts.undoManager;

    parts.arrangementAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (arrangements[FixedArrangements::arrange], &processor, undoManager);
    parts.arrangementAutoDetect->setAttachOnly (true);

    auto& parameters = parts.parameters;
    parts.suggestModel =
        std::make_unique<Suggest::Model> (parts.project, parts.dataLibrary, parts.browse,
                                          [&parameters] { return parameters.getValue (Ids::suggestOpen) != 0.0f; });
    // The new model knows nothing of the restored parameters, so the settings read by
    // takeSuggestionObjects are put in by hand.
    parts.suggestModel->setMode (settings.mode);
    parts.suggestModel->setMinimizeMovement (settings.minimizeMovement);
    parts.suggestModel->setLive (settings.live);
    parts.arrangementAutoDetect->setEnabled (settings.autoDetect);

    parts.analysisAutoDetect =
        std::make_unique<Suggest::AutoDetectMode> (arrangements[FixedArrangements::analyse], &processor, undoManager);
    // Enabled whatever the user chose; the auto-detect setting governs only the detector of the
    // arrange slot.
    parts.analysisAutoDetect->setEnabled (true);
    parts.analysisAutoDetect->setAttachOnly (true);
}

void SavedSession::showFailedToLoadAlert (const juce::String& title, const juce::String& message)
{
    processor.requestAlert (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (title)
                                .withMessage (message)
                                .withButton ("Ok"));
}

//==============================================================================
void SavedSession::syncTimeSignatureParameters()
{
    if (processor.isStandalone())
        return;

    const auto signature = parts.transport.getTimeSignature();
    const auto& choices = parts.processorParameters->timeSigDen.choices;
    auto& parameters = parts.parameters;

    // The numerator is stored as a number but the denominator as an index into the choices. With
    // choices 1, 2, 4 and 8, a meter of 6/8 would set 6 and index 3. A denominator that is not
    // among the choices leaves both parameters alone, so half a meter is never set.
    for (int index = 0; index < choices.size(); ++index)
    {
        if (choices[index].getIntValue() != signature.denominator)
            continue;

        parameters.setValue (Ids::timeSigNum,
                             Core::Parameters::AttachmentValue (static_cast<float> (signature.numerator)), true);
        parameters.setValue (Ids::timeSigDen, Core::Parameters::AttachmentValue (static_cast<float> (index)), true);
        return;
    }
}

void SavedSession::applyPreferencesToParameters()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Read under the lock, set after it: a parameter's listeners may write the preferences.
    std::vector<std::pair<juce::String, float>> values;
    juce::var noSound;
    {
        const juce::ScopedReadLock lock (parts.preferences.getLock());
        const auto& tree = parts.preferences.getTree();

        const auto take = [&] (const Core::Parameters::ParamData& record)
        {
            const juce::Identifier key (record.id);
            // A value that was never stored, or an id the processor does not count as a
            // preference, is passed over and the parameter keeps what the restore gave it.
            if (!processor.isPreferenceParameter (record.id) || !tree.hasProperty (key))
                return;
            // The file is anyone's to edit: its number may be NaN, or beyond the record's range.
            const auto value = static_cast<double> (tree.getProperty (key));
            values.emplace_back (record.id, Core::Parameters::ParameterManager::boundedValue (record, value));
        };

        for (const auto& record : parts.playbackParamSet.getParams())
            take (record);
        for (const auto& record : parts.preferenceBackedRecords)
            take (record);

        noSound = tree.getProperty (Ids::defaultInstrumentNoSound);
    }

    for (const auto& [id, value] : values)
        parts.parameters.setValue (id, Core::Parameters::AttachmentValue (value), true);

    const auto engines = processor.getPlaybackEngineManager();
    auto* main = processor.getMainArrangement();
    // noSound has three states. Void means the preference was never stored, and the tracks then
    // keep the instruments they have; true and false are handled in the loop.
    if (noSound.isVoid() || engines == nullptr || main == nullptr)
        return;

    const auto defaultSound = Core::Sampler::SoundBankLibrary::defaultSoundId;
    for (const auto& track : main->getTracks())
    {
        auto* engine = track != nullptr ? engines->getEngineForTrack (track->getUid()) : nullptr;
        if (engine == nullptr)
            continue;

        // True takes the instrument from every track that has an engine. False only fills gaps: a
        // track without an instrument name gets the default sound, provided the library knows a
        // name for it.
        if (static_cast<bool> (noSound))
            engine->setInstrumentId ({});
        else if (engine->getInstrumentName().isEmpty()
                 && parts.soundBankLibrary.getSoundName (defaultSound).isNotEmpty())
            engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (defaultSound));
    }
}

void SavedSession::applyStoredPreferences()
{
    using Playback::ParamSet;
    const auto setInt = [this] (const juce::String& id, int value)
    { parts.parameters.setValue (id, Core::Parameters::AttachmentValue (value), true); };

    // Works one way only: a stored true switches the parameter on, while false or nothing stored
    // leaves it untouched.
    if (static_cast<bool> (parts.preferences.getValue (Ids::showTooltips, false)))
        setInt (Ids::showTooltips, 1);

    for (const auto index : {ParamSet::defaultVelocity, ParamSet::bindOctave})
    {
        // Unlike the tooltips, these two are always set, to the record's default when nothing is
        // stored. The number is bounded before it becomes an int, because converting NaN or a
        // double beyond the int range is undefined.
        const auto& record = parts.playbackParamSet.getParam (index);
        const auto stored = parts.preferences.getValue (juce::Identifier (record.id), record.defaultValue);
        // The preferences file is anyone's to edit: its number may be NaN, or beyond any int.
        setInt (record.id, Core::Parameters::ParameterManager::toInt (Core::Parameters::ParameterManager::boundedValue (
                               record, static_cast<double> (stored))));
    }
}

void SavedSession::resetToDefaultSettings()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& parameters = parts.parameters;
    const auto& velocityRecord = parts.playbackParamSet.getParam (Playback::ParamSet::defaultVelocity);
    const auto& octaveRecord = parts.playbackParamSet.getParam (Playback::ParamSet::bindOctave);
    // Velocity and octave outlive a reset. They are read here, before the snapshot can overwrite
    // them, and set again by the message posted below.
    const auto velocity = parameters.getValue (velocityRecord.id);
    const auto octave = Core::Parameters::ParameterManager::toInt (parameters.getValue (octaveRecord.id));

    parts.transport.rewindToStart();
    parts.transport.stop (::Quorel::Playback::Transport::StopSource::User);

    // The previous value, not plain false, is put back at the end, so a reset started within
    // another does not lower the flag too early.
    const auto wasResetting = std::exchange (resetting, true);
    const auto& snapshot = defaultSnapshot;
    post (snapshot.getData(), static_cast<int> (snapshot.getSize()));
    if (parts.presetManager != nullptr)
        parts.presetManager->resetCurrentPreset();

    // Posted after the restore, so it runs after it.
    juce::WeakReference<PluginAudioProcessor> weakThis (&processor);
    juce::MessageManager::callAsync (
        [this, weakThis, velocityId = velocityRecord.id, velocity, octaveId = octaveRecord.id, octave]
        {
            if (weakThis != nullptr)
            {
                // Goes over both the snapshot's values and the preferences that restore applies on
                // a reset.
                parts.parameters.setValue (velocityId, Core::Parameters::AttachmentValue (velocity), true);
                parts.parameters.setValue (octaveId, Core::Parameters::AttachmentValue (octave), true);
            }
        });

    resetting = wasResetting;
}

} // namespace Quorel::Plugin
