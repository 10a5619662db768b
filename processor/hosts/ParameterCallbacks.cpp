#include "processor/hosts/ParameterCallbacks.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sync/SyncManager.h"
#include "processor/PluginAudioProcessor.h"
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
    const auto chordSet =
        project.findArrangementByIdentifier (FixedArrangements::descriptions[FixedArrangements::chordSet].identifier);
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
} // namespace

template <typename T>
Core::Parameters::ParamData::ChangeCallback
ParameterCallbacks::globalTransformCallback (std::function<void (std::shared_ptr<T>, float)> setter)
{
    juce::WeakReference<PluginAudioProcessor> owner (&processor);

    const int slot = processor.globalTransformEdits->addSlot (
        [owner, setter = std::move (setter)] (float value)
        {
            auto* alive = owner.get();

            if (alive == nullptr || alive->getProject() == nullptr)
                return;

            if (auto transform = alive->getProject()->template getGlobalTransform<T>().lock())
                setter (transform, value);
        });

    return [edits = processor.globalTransformEdits, slot] (float value) { edits->post (slot, value); };
}

void ParameterCallbacks::install (ProcessorParameters& own)
{
    installOwn (own);
    installRecording (own);
    installGlobalTransforms();
    installStateModels();
    installPlayback();
}

void ParameterCallbacks::ensureGlobalVoicingTransform()
{
    JUCE_ASSERT_MESSAGE_THREAD

    namespace Voicing = Core::Sequencer::Voicing;
    constexpr Core::Sequencer::ActionContext edit {};

    auto& project = *processor.project;
    auto voicing = project.getGlobalTransform<Voicing::Transform>().lock();

    if (voicing == nullptr)
        voicing = project.getTransformAs<Voicing::Transform> (project.createGlobalTransform<Voicing::Transform> (edit))
                      .lock();

    if (voicing == nullptr)
        return;

    const auto& set = *processor.globalParamSet;
    const auto power =
        processor.parameterManager.getValue (set.getParam (Parameters::GlobalParamSet::voiceGroupingPower).id);
    const auto mode =
        processor.parameterManager.getValue (set.getParam (Parameters::GlobalParamSet::voiceGroupingType).id);

    voicing->getProperties().set<bool> (Core::Sequencer::Transform::bypassKey, power < 0.5f, edit);
    voicing->setMode ((Voicing::Mode) ParameterManager::toInt (mode), true, edit);
}

void ParameterCallbacks::installOwn (ProcessorParameters& own)
{
    auto& p = processor;

    own.power.onChange = [&p] (float value) { p.powerOn.store (value > 0.5f); };
    own.hostBypass.onChange = [&p] (float value) { p.hostBypassed.store (value > 0.5f); };
    // Changing the detection source stops a running detection recording. Every parameter's callback
    // also runs once after construction and after a restore; those calls change no source.
    own.recModes.onChange = [&p] (float value)
    {
        const int mode = ParameterManager::toInt (value);
        const int previous = p.lastRecordingMode.exchange (mode);
        if (previous >= 0 && previous != mode)
            p.parameterManager.setValue (p.detectionSwitches.detectRecId, Core::Parameters::AttachmentValue (0), true);
    };
    own.detectRec.onChange = [&p] (float)
    {
        p.midiAnalyser.updateRecording (p.detectionSwitches);
        p.audioRecordingUpdate.triggerAsyncUpdate();
    };
    // Tempo and meter are the user's only in the standalone application; a host sets its own.
    own.bpm.onChange = [&p] (float value)
    {
        if (p.standalone)
            p.transport.setBpm (value);
    };
    own.timeSigNum.onChange = [&p] (float value)
    {
        if (p.standalone)
            p.transport.setTimeSignature (ParameterManager::toInt (value),
                                          p.timeSignatureDenominatorFor (p.parameterManager.getValue (Ids::timeSigDen)),
                                          true);
    };
    own.timeSigDen.onChange = [&p] (float value)
    {
        if (p.standalone)
            p.transport.setTimeSignature (ParameterManager::toInt (p.parameterManager.getValue (Ids::timeSigNum)),
                                          p.timeSignatureDenominatorFor (value), true);
    };
    own.autoSync.onChange = [&p] (float value)
    {
        if (p.syncManager != nullptr)
            p.syncManager->setFollowEnabled (value > 0.5f);
    };
    own.detectSensitivity.onChange = [&p] (float value)
    { p.audioAnalyser->setThresholdIndex (Core::AudioAnalyser::thresholdIndexForSensitivity (value)); };
}

void ParameterCallbacks::installRecording (ProcessorParameters& own)
{
    auto& p = processor;

    // Both arrive on the audio thread and only set switches.
    own.metronomeEnabled.onChange = [&p] (float value)
    {
        p.metronome.setMode (value > 0.5f ? ::Quorel::Playback::Metronome::everyBeat
                                          : ::Quorel::Playback::Metronome::countInOnly);
    };
    own.captureMidi.onChange = [&p] (float value) { p.midiCapture.setRecording (value > 0.5f); };
}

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
    auto& p = processor;

    // Every edit is a recorded, announced model edit.
    static constexpr Core::Sequencer::ActionContext edit {};

    const auto motionPower = [] (std::shared_ptr<MotionTransform> motion, float value)
    { motion->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit); };

    const auto arpeggioStep = [] (std::shared_ptr<ArpeggioTransform> arpeggio, float value)
    { arpeggio->getProperties().set<int> (ArpeggioTransform::stepSizeKey, ParameterManager::toInt (value), edit); };

    // The global voicing and the chord-set clips' own voicings exclude each other.
    const auto voicingPower = [&p] (std::shared_ptr<VoicingTransform> voicing, float value)
    {
        voicing->getProperties().set<bool> (Transform::bypassKey, value < 0.5f, edit);
        bypassChordSetVoicings (*p.project, value >= 0.5f);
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
    const auto expressionResolution = [&p] (std::shared_ptr<Transform>, float value)
    {
        std::shared_ptr<Transform> target = p.project->getGlobalTransform<ExpressionTransform>().lock();

        if (target == nullptr)
            target = p.project->getGlobalTransform<PassagesTransform>().lock();

        if (target != nullptr)
            target->getProperties().set<int> (ExpressionTransform::resolutionKey, ParameterManager::toInt (value),
                                              edit);
    };

    auto& set = *p.globalParamSet;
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

void ParameterCallbacks::installStateModels()
{
    using Playback::ParamSet;
    auto& p = processor;

    // These run on the message thread, where the models take the values and do the work.
    p.playbackParamSet.setCallback (ParamSet::bindZone,
                                    [&p] (float value) { p.bindModel.setBoundZone (ParameterManager::toInt (value)); });
    p.playbackParamSet.setCallback (ParamSet::bindMode,
                                    [&p] (float value) { p.bindModel.setBindMode (ParameterManager::toInt (value)); });
    p.playbackParamSet.setCallback (ParamSet::bindOctave,
                                    [&p] (float value) { p.bindModel.setOctave (ParameterManager::toInt (value)); });
    p.playbackParamSet.setCallback (ParamSet::bindSemiTranspose, [&p] (float value)
                                    { p.bindModel.setSemitoneTranspose (ParameterManager::toInt (value)); });
    // The live engine's quantise grid follows the same parameter.
    p.playbackParamSet.setCallback (
        ParamSet::chordDuration,
        [&p] (float value)
        {
            p.chordLengthUpdate.triggerAsyncUpdate();
            p.liveEngine.setChordDurationBeats (
                ::Quorel::Playback::LivePlaybackEngine::chordDurationForChoice (ParameterManager::toInt (value)));
        });
    p.globalParamSet->setCallback (Parameters::GlobalParamSet::keysLockPower,
                                   [&p] (float value)
                                   {
                                       p.keysLock.setDisabled (value < 0.5f);
                                       p.bindModel.setKeysLockOn (value > 0.5f);
                                       p.updateKeysLockChordMute();
                                   });
    p.globalParamSet->setCallback (Parameters::GlobalParamSet::keysLockType,
                                   [&p] (float value)
                                   {
                                       p.keysLock.setType (ParameterManager::toInt (value));
                                       p.bindModel.setKeysLockType (ParameterManager::toInt (value));
                                       p.updateKeysLockChordMute();
                                   });

    p.suggestParamSet.setCallback (Suggest::ParamSet::mode,
                                   [&p] (float value)
                                   {
                                       if (p.suggestModel != nullptr)
                                           p.suggestModel->setMode (ParameterManager::toInt (value));
                                   });
    p.suggestParamSet.setCallback (Suggest::ParamSet::live,
                                   [&p] (float value)
                                   {
                                       if (p.suggestModel != nullptr)
                                           p.suggestModel->setLive (value != 0.0f);
                                   });
    p.suggestParamSet.setCallback (Suggest::ParamSet::minimizeMovement,
                                   [&p] (float value)
                                   {
                                       if (p.suggestModel != nullptr)
                                           p.suggestModel->setMinimizeMovement (value != 0.0f);
                                   });
    p.suggestParamSet.setCallback (Suggest::ParamSet::autoDetect,
                                   [&p] (float value)
                                   {
                                       if (p.arrangementAutoDetect != nullptr)
                                           p.arrangementAutoDetect->setEnabled (value != 0.0f);
                                   });
}

void ParameterCallbacks::installPlayback()
{
    using Playback::ParamSet;
    auto& p = processor;

    // Message thread: the velocity is atomic, the sequences are rebuilt at once.
    p.playbackParamSet.setCallback (ParamSet::defaultVelocity,
                                    [&p] (float value)
                                    {
                                        p.project->setDefaultVelocity (juce::jlimit (0.0f, 1.0f, value / 127.0f));
                                        if (auto engines = p.getPlaybackEngineManager())
                                            engines->updateAllSequences();
                                    });

    // Any thread: the live engine keeps its settings in atomics.
    auto& live = p.liveEngine;
    p.playbackParamSet.setCallback (ParamSet::playQuantize,
                                    [&live] (float value) { live.setPlayQuantize (value >= 0.5f); });
    p.playbackParamSet.setCallback (ParamSet::playQuantizeTo, [&live] (float value)
                                    { live.setQuantizeToChordDuration (ParameterManager::toInt (value) == 1); });
    p.playbackParamSet.setCallback (ParamSet::retrigger, [&live] (float value)
                                    { live.setRetrigger (ParameterManager::toInt (value) == 1); });
    p.playbackParamSet.setCallback (ParamSet::latch, [&live] (float value) { live.setLatch (value >= 0.5f); });
    p.playbackParamSet.setCallback (ParamSet::chordsOnly,
                                    [&live] (float value) { live.setChordsOnly (value != 0.0f); });
    p.playbackParamSet.setCallback (ParamSet::keysLockChordMute, [&p] (float) { p.updateKeysLockChordMute(); });
}

} // namespace Quorel::Plugin
