/*
 * Turns parameter values into calls on the parts of the processor, through callbacks handed to the
 * parameter records. Values for global transforms take a detour: their callbacks only post to a
 * slot, and the model edit follows on the message thread. Models that may be missing or replaced
 * are looked up through the processor on each call. The chord mute is worked out from three
 * parameters and kept in an atomic. install must run before ensureGlobalVoicingTransform and
 * before a meter callback fires, since both read the pointers it stores.
 */
#include "processor/hosts/ParameterCallbacks.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "detection/midi/MidiAnalyser.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/live/LivePlaybackEngine.h"
#include "playback/live/MidiSequenceRecorder.h"
#include "playback/metronome/Metronome.h"
#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/audio/AudioCallback.h"
#include "processor/hosts/DetectionSwitches.h"
#include "processor/parameters/GlobalParamSet.h"
#include "processor/parameters/GlobalTransformEdits.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "state/suggest/Model.h"
#include "transforms/expression/ExpressionTransform.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/MotionTransform.h"
#include "transforms/motion/Passages.h"
#include "transforms/voicing/VoicingTransform.h"

namespace Quorel::Plugin
{
namespace
{
namespace Ids = ParameterIds;
using Core::Parameters::ParameterManager;

/** Switches the own voicing transforms of the chord clips on the "chord_set" master track. */
void bypassChordSetVoicings (Core::Sequencer::Project& project, bool bypassed)
{
    // The arrangement is found by its fixed identifier on each call, so no pointer to it has to
    // survive a restore.
    const auto chordSet =
        project.findArrangementByIdentifier (FixedArrangements::descriptions[FixedArrangements::chordSet].identifier);
    const auto master = chordSet != nullptr ? chordSet->getMasterTrack() : nullptr;

    // Covers both a missing arrangement and one without a master track; there is nothing to switch
    // then.
    if (master == nullptr)
        return;

    // A uid without a clip, a clip without notes and a sequence that is no chord are passed over.
    // A voicing whose bypass was never set counts as active, so switching the global voicing off
    // writes nothing to it, while switching it on sets its bypass to true.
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
} // namespace

// Splits the work in two: the slot's function holds everything that touches the model, and the
// returned callback holds only the shared edits object and the slot number. The template is
// defined in this source file, so its uses have to stay here too.
template <typename T>
Core::Parameters::ParamData::ChangeCallback
ParameterCallbacks::globalTransformCallback (std::function<void (std::shared_ptr<T>, float)> setter)
{
    // A weak reference, because a posted value can still be waiting when the processor is deleted.
    juce::WeakReference<PluginAudioProcessor> owner (&parts.processor);

    // Each call adds a slot of its own, so the values of different parameters do not replace one
    // another.
    const int slot = parts.globalTransformEdits->addSlot (
        [owner, setter = std::move (setter)] (float value)
        {
            auto* alive = owner.get();

            if (alive == nullptr || alive->getProject() == nullptr)
                return;

            // The transform is looked up when the edit runs, not when the callback is built, so a
            // transform created or replaced in between is the one edited. With none present the
            // value is dropped.
            if (auto transform = alive->getProject()->template getGlobalTransform<T>().lock())
                setter (transform, value);
        });

    // Holding edits by shared pointer keeps the object valid for as long as a record still has
    // this callback.
    return [edits = parts.globalTransformEdits, slot] (float value) { edits->post (slot, value); };
}

ParameterCallbacks::ParameterCallbacks (Parts partsToUse) : parts (partsToUse) {}

// The two pointers are stored first because the steps below need them: installGlobalTransforms and
// installStateModels dereference globalParams at once, and the meter callbacks read timeSigDen
// later. Both records must therefore outlive this object's callbacks.
void ParameterCallbacks::install (ProcessorParameters& own, Parameters::GlobalParamSet& global)
{
    globalParams = &global;
    timeSigDen = &own.timeSigDen;
    installOwn (own);
    installRecording (own);
    installGlobalTransforms();
    installStateModels();
    installPlayback();
}

// Fills the gap left by the posted edits, which are dropped while the project has no global
// voicing: it finds or creates the transform, then applies the current parameter values directly.
// Calling it again reuses the existing transform and only sets its switch and mode anew.
void ParameterCallbacks::ensureGlobalVoicingTransform()
{
    JUCE_ASSERT_MESSAGE_THREAD

    namespace Voicing = Core::Sequencer::Voicing;
    constexpr Core::Sequencer::ActionContext edit {};

    auto& project = parts.project;
    auto voicing = project.getGlobalTransform<Voicing::Transform>().lock();

    if (voicing == nullptr)
        voicing = project.getTransformAs<Voicing::Transform> (project.createGlobalTransform<Voicing::Transform> (edit))
                      .lock();

    // Creation may yield nothing usable; the parameters then stay without a transform to act on.
    if (voicing == nullptr)
        return;

    // The values come from the parameter manager, so the records must already be registered there.
    const auto& set = *globalParams;
    const auto power = parts.parameters.getValue (set.getParam (Parameters::GlobalParamSet::voiceGroupingPower).id);
    const auto mode = parts.parameters.getValue (set.getParam (Parameters::GlobalParamSet::voiceGroupingType).id);

    // The parameter says "on" and the property says "bypassed", so the sense is reversed: a power
    // of 1 writes false, 0 writes true.
    voicing->getProperties().set<bool> (Core::Sequencer::Transform::bypassKey, power < 0.5f, edit);
    voicing->setMode ((Voicing::Mode) ParameterManager::toInt (mode), true, edit);
}

void ParameterCallbacks::installOwn (ProcessorParameters& own)
{
    // The power switch is kept as set; nothing reads it.
    own.power.onChange = [this] (float value) { powerOn.store (value > 0.5f); };
    own.hostBypass.onChange = [this] (float value) { parts.audioCallback.setHostBypassed (value > 0.5f); };
    // Changing the detection source stops a running detection recording. Every parameter's callback
    // also runs once after construction and after a restore; those calls change no source.
    own.recModes.onChange = [this] (float value)
    {
        // The exchange stores the new source and returns the old one in a single step. A negative
        // old value means that no source has been seen yet. So -1 to 2 only stores, 2 to 2 does
        // nothing, and 2 to 0 switches the detection recording off through its parameter.
        const int mode = ParameterManager::toInt (value);
        const int previous = parts.lastRecordingMode.exchange (mode);
        if (previous >= 0 && previous != mode)
            parts.parameters.setValue (parts.detectionSwitches.detectRecId, Core::Parameters::AttachmentValue (0),
                                       true);
    };
    // The value itself is not used; the MIDI analyser gets the detection switches instead. The
    // audio side is updated later on the message thread, and several triggers before that lead to
    // one update.
    own.detectRec.onChange = [this] (float)
    {
        parts.midiAnalyser.updateRecording (parts.detectionSwitches);
        parts.audioRecordingUpdate.triggerAsyncUpdate();
    };
    // Tempo and meter are the user's only in the standalone application; a host sets its own.
    own.bpm.onChange = [this] (float value)
    {
        if (parts.standalone)
            parts.transport.setBpm (value);
    };
    // A callback receives only its own value, so the other half of the meter is read from the
    // parameter manager. The denominator parameter holds a choice index and has to be converted
    // first.
    own.timeSigNum.onChange = [this] (float value)
    {
        if (parts.standalone)
            parts.transport.setTimeSignature (ParameterManager::toInt (value),
                                              timeSignatureDenominatorFor (parts.parameters.getValue (Ids::timeSigDen)),
                                              true);
    };
    own.timeSigDen.onChange = [this] (float value)
    {
        if (parts.standalone)
            parts.transport.setTimeSignature (ParameterManager::toInt (parts.parameters.getValue (Ids::timeSigNum)),
                                              timeSignatureDenominatorFor (value), true);
    };
    // Also the way by which LiveSyncHost::setAutoSyncParameter takes effect. Without a sync
    // manager the value is dropped.
    own.autoSync.onChange = [this] (float value)
    {
        if (auto* sync = parts.processor.getSyncManager())
            sync->setFollowEnabled (value > 0.5f);
    };
    // The analyser works with a threshold index, so the sensitivity is mapped to one before it is
    // handed over.
    own.detectSensitivity.onChange = [this] (float value)
    { parts.audioAnalyser.setThresholdIndex (Core::AudioAnalyser::thresholdIndexForSensitivity (value)); };
}

// Reads the number out of the choice's text rather than computing it from the index, so the list
// of choices can change without a change here. With the choices "2", "4" and "8", a value of 1
// gives 4, and 7 is held at the last index and gives 8.
int ParameterCallbacks::timeSignatureDenominatorFor (float choiceValue) const noexcept
{
    const auto& choices = timeSigDen->choices;
    // Must come before the limit below, whose upper bound would be -1 for an empty list.
    if (choices.isEmpty())
        return 4;
    const int index = juce::jlimit (0, choices.size() - 1, ParameterManager::toInt (choiceValue));
    return choices[index].getIntValue();
}

// Reads all three parameters afresh, whichever of them changed, so the result does not depend on
// the order in which their callbacks run. The parameter manager must already hold the new value
// when one of them calls this.
void ParameterCallbacks::updateKeysLockChordMute()
{
    const auto& ids = chordMuteParameterIds;
    const int type = ParameterManager::toInt (parts.parameters.getValue (ids.type));
    // All three conditions must hold. With mute and power on, going from type 3 to 5 leaves the
    // result true and triggers nothing; going on to type 2 makes it false and triggers one update.
    const bool mute = parts.parameters.getValue (ids.mute) != 0.0f && parts.parameters.getValue (ids.power) != 0.0f
                      && type >= 3 && type <= 5;

    // The engines hear of it in a later message, once for switches changed together.
    if (keysLockChordMute.exchange (mute) != mute)
        parts.chordMuteUpdate.triggerAsyncUpdate();
}

void ParameterCallbacks::installRecording (ProcessorParameters& own)
{
    // Both arrive on the audio thread and only set switches.
    own.metronomeEnabled.onChange = [this] (float value)
    {
        // Switching off selects countInOnly, so the parameter chooses between two modes.
        parts.metronome.setMode (value > 0.5f ? ::Quorel::Playback::Metronome::everyBeat
                                              : ::Quorel::Playback::Metronome::countInOnly);
    };
    own.captureMidi.onChange = [this] (float value) { parts.midiCapture.setRecording (value > 0.5f); };
}

// Defines one setter per parameter, then wraps each with globalTransformCallback. The setters run
// only on the message thread and only with a transform that exists, which is why they neither lock
// nor check for null.
void ParameterCallbacks::installGlobalTransforms()
{
    using Core::Sequencer::MotionTransform;
    using Core::Sequencer::Transform;
    using ArpeggioTransform = Core::Sequencer::Arpeggio::Transform;
    using VoicingTransform = Core::Sequencer::Voicing::Transform;
    using HumanizeTransform = Core::Sequencer::Humanize::Transform;
    using ExpressionTransform = Core::Sequencer::Expression::ExpressionTransform;
    using PassagesTransform = Core::Sequencer::Passages::Transform;
    using Set = Parameters::GlobalParamSet;
    // The lambdas that capture this reference refer to the project itself, not to the local name,
    // so they may outlive this method as long as the project does.
    auto& project = parts.project;

    // Every edit is a recorded, announced model edit.
    static constexpr Core::Sequencer::ActionContext edit {};

    const auto motionPower = [] (std::shared_ptr<MotionTransform> motion, float value)
    { motion->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit); };

    const auto arpeggioStep = [] (std::shared_ptr<ArpeggioTransform> arpeggio, float value)
    { arpeggio->getProperties().set<int> (ArpeggioTransform::stepSizeKey, ParameterManager::toInt (value), edit); };

    // The global voicing and the chord-set clips' own voicings exclude each other.
    const auto voicingPower = [&project] (std::shared_ptr<VoicingTransform> voicing, float value)
    {
        // A value of 1 makes the global voicing active and bypasses the clips' own; 0 does the
        // reverse. Both lines split at 0.5, so the two kinds are never switched on together here.
        voicing->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit);
        bypassChordSetVoicings (project, value >= 0.5f);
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
        // Skips the write when nothing would change, since each write is a recorded edit. An unset
        // depth reads as 1, so a value of 1 leaves it unset.
        if (humanize->getProperties().get<float> (HumanizeTransform::depthKey, 1.0f) != value)
            humanize->getProperties().set<float> (HumanizeTransform::depthKey, value, edit);
    };

    // Any global transform lets it through; the first global expression, else passages, takes it.
    const auto expressionResolution = [&project] (std::shared_ptr<Transform>, float value)
    {
        std::shared_ptr<Transform> target = project.getGlobalTransform<ExpressionTransform>().lock();

        if (target == nullptr)
            target = project.getGlobalTransform<PassagesTransform>().lock();

        // Without either transform the value is dropped.
        if (target != nullptr)
            target->getProperties().set<int> (ExpressionTransform::resolutionKey, ParameterManager::toInt (value),
                                              edit);
    };

    auto& set = *globalParams;
    set.setCallback (Set::motionPower, globalTransformCallback<MotionTransform> (motionPower));
    set.setCallback (Set::motionExpressionTiming, globalTransformCallback<Transform> (expressionResolution));
    set.setCallback (Set::motionArpTiming, globalTransformCallback<ArpeggioTransform> (arpeggioStep));
    set.setCallback (Set::voiceGroupingPower, globalTransformCallback<VoicingTransform> (voicingPower));
    set.setCallback (Set::voiceGroupingType, globalTransformCallback<VoicingTransform> (voicingMode));
    set.setCallback (Set::humanizePower, globalTransformCallback<HumanizeTransform> (humanizePower));
    set.setCallback (Set::humanizeType, globalTransformCallback<HumanizeTransform> (humanizeMode));
    set.setCallback (Set::humanizeTiming, globalTransformCallback<HumanizeTransform> (humanizeResolution));
    set.setCallback (Set::humanizeAmount, globalTransformCallback<HumanizeTransform> (humanizeDepth));

    // The keys lock records are connected with the state models (installStateModels).
}

// Connects the binding, keys-lock and suggestion parameters. The binding model is captured
// directly, while the suggest model and the auto-detection are fetched through the processor on
// each call.
void ParameterCallbacks::installStateModels()
{
    using Playback::ParamSet;
    auto& playback = parts.playbackParams;
    auto& bind = parts.bindModel;
    auto& suggest = parts.suggestParams;
    auto& processor = parts.processor;

    // These run on the message thread, where the models take the values and do the work.
    playback.setCallback (ParamSet::bindZone,
                          [&bind] (float value) { bind.setBoundZone (ParameterManager::toInt (value)); });
    playback.setCallback (ParamSet::bindMode,
                          [&bind] (float value) { bind.setBindMode (ParameterManager::toInt (value)); });
    playback.setCallback (ParamSet::bindOctave,
                          [&bind] (float value) { bind.setOctave (ParameterManager::toInt (value)); });
    playback.setCallback (ParamSet::bindSemiTranspose,
                          [&bind] (float value) { bind.setSemitoneTranspose (ParameterManager::toInt (value)); });
    // The live engine's quantise grid follows the same parameter.
    playback.setCallback (
        ParamSet::chordDuration,
        [this] (float value)
        {
            // The value goes two ways: the chord length is updated later on the message thread,
            // while the live engine gets its grid at once, converted from the choice index to
            // beats.
            parts.chordLengthUpdate.triggerAsyncUpdate();
            parts.liveEngine.setChordDurationBeats (
                ::Quorel::Playback::LivePlaybackEngine::chordDurationForChoice (ParameterManager::toInt (value)));
        });
    globalParams->setCallback (Parameters::GlobalParamSet::keysLockPower,
                               [this] (float value)
                               {
                                   // The lock is told whether it is disabled and the binding model
                                   // whether it is on, so the comparisons point opposite ways. The
                                   // chord mute depends on this power as well and is worked out
                                   // again.
                                   parts.keysLock.setDisabled (value < 0.5f);
                                   parts.bindModel.setKeysLockOn (value > 0.5f);
                                   updateKeysLockChordMute();
                               });
    globalParams->setCallback (Parameters::GlobalParamSet::keysLockType,
                               [this] (float value)
                               {
                                   // The type decides whether the chord mute applies, so a change
                                   // of type has to recompute it too.
                                   parts.keysLock.setType (ParameterManager::toInt (value));
                                   parts.bindModel.setKeysLockType (ParameterManager::toInt (value));
                                   updateKeysLockChordMute();
                               });

    // The suggest model and the auto-detection are replaced by every restore.
    suggest.setCallback (Suggest::ParamSet::mode,
                         [&processor] (float value)
                         {
                             if (auto* model = processor.getSuggestModel())
                                 model->setMode (ParameterManager::toInt (value));
                         });
    suggest.setCallback (Suggest::ParamSet::live,
                         [&processor] (float value)
                         {
                             if (auto* model = processor.getSuggestModel())
                                 model->setLive (value != 0.0f);
                         });
    suggest.setCallback (Suggest::ParamSet::minimizeMovement,
                         [&processor] (float value)
                         {
                             if (auto* model = processor.getSuggestModel())
                                 model->setMinimizeMovement (value != 0.0f);
                         });
    suggest.setCallback (Suggest::ParamSet::autoDetect,
                         [&processor] (float value)
                         {
                             if (auto* detect = processor.getArrangementAutoDetect())
                                 detect->setEnabled (value != 0.0f);
                         });
}

// Connects the playback parameters. Switches are compared with a threshold, whereas two-way
// choices count as on only at index 1.
void ParameterCallbacks::installPlayback()
{
    using Playback::ParamSet;
    auto& playback = parts.playbackParams;

    // Message thread: the velocity is atomic, the sequences are rebuilt at once.
    playback.setCallback (ParamSet::defaultVelocity,
                          [this] (float value)
                          {
                              // Scales the MIDI range to 0 to 1: 127 gives 1, 64 gives about
                              // 0.504, and anything above 127 is held at 1. The velocity is set
                              // before the rebuild so that the sequences are made with the new
                              // one.
                              parts.project.setDefaultVelocity (juce::jlimit (0.0f, 1.0f, value / 127.0f));
                              if (auto engines = parts.processor.getPlaybackEngineManager())
                                  engines->updateAllSequences();
                          });

    // Any thread: the live engine keeps its settings in atomics.
    auto& live = parts.liveEngine;
    playback.setCallback (ParamSet::playQuantize, [&live] (float value) { live.setPlayQuantize (value >= 0.5f); });
    playback.setCallback (ParamSet::playQuantizeTo, [&live] (float value)
                          { live.setQuantizeToChordDuration (ParameterManager::toInt (value) == 1); });
    playback.setCallback (ParamSet::retrigger,
                          [&live] (float value) { live.setRetrigger (ParameterManager::toInt (value) == 1); });
    playback.setCallback (ParamSet::latch, [&live] (float value) { live.setLatch (value >= 0.5f); });
    playback.setCallback (ParamSet::chordsOnly, [&live] (float value) { live.setChordsOnly (value != 0.0f); });
    // The value is ignored because updateKeysLockChordMute reads this parameter itself, together
    // with the lock's power and type.
    playback.setCallback (ParamSet::keysLockChordMute, [this] (float) { updateKeysLockChordMute(); });
}

} // namespace Quorel::Plugin
