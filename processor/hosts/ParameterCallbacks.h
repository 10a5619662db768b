#pragma once

#include "sequencer/properties/ParamData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Quorel
{
class MidiSequenceRecorder;
}

namespace Quorel::Bind
{
class Model;
}

namespace Quorel::Core::Analysis
{
class MidiAnalyser;
}

namespace Quorel::Core::Analyser::Impl
{
class AudioAnalyser;
}

namespace Quorel::Core::Parameters
{
class ParameterManager;
}

namespace Quorel::Core::Sequencer
{
class Project;
}

namespace Quorel::Parameters
{
class GlobalParamSet;
class GlobalTransformEdits;
} // namespace Quorel::Parameters

namespace Quorel::Playback
{
class KeysLock;
class LivePlaybackEngine;
class Metronome;
class ParamSet;
class Transport;
} // namespace Quorel::Playback

namespace Quorel::Suggest
{
class ParamSet;
}

namespace Quorel::Plugin
{
class AudioCallback;
class DetectionSwitches;
class PluginAudioProcessor;
struct ProcessorParameters;

/** Connects the parameter records to the parts of the processor they switch, and keeps what only
    the callbacks work out: the keys-lock chord mute and the last detection source. The few
    callbacks that only store values the audio thread reads run there; the others run on the
    message thread. The callbacks hold this object, which the processor keeps for as long as its
    records.
*/
class ParameterCallbacks
{
public:
    /** What the callbacks switch; all of it outlives the records. */
    struct Parts
    {
        /** The models a restore replaces (the suggest model, the auto-detection, live sync, the
            engines), reached through its accessors, and the owner the posted edits look for. */
        PluginAudioProcessor& processor;
        Core::Parameters::ParameterManager& parameters;
        /** The detection source last seen; a restore sets it to the restored one. */
        std::atomic<int>& lastRecordingMode;
        const bool standalone;
        DetectionSwitches& detectionSwitches;
        Core::Analysis::MidiAnalyser& midiAnalyser;
        Core::Analyser::Impl::AudioAnalyser& audioAnalyser;
        juce::AsyncUpdater& audioRecordingUpdate;
        ::Quorel::Playback::Transport& transport;
        ::Quorel::Playback::Metronome& metronome;
        MidiSequenceRecorder& midiCapture;
        const std::shared_ptr<Parameters::GlobalTransformEdits> globalTransformEdits;
        Core::Sequencer::Project& project;
        ::Quorel::Playback::ParamSet& playbackParams;
        Suggest::ParamSet& suggestParams;
        Bind::Model& bindModel;
        juce::AsyncUpdater& chordLengthUpdate;
        ::Quorel::Playback::LivePlaybackEngine& liveEngine;
        ::Quorel::Playback::KeysLock& keysLock;
        juce::AsyncUpdater& chordMuteUpdate;
        AudioCallback& audioCallback;
    };

    explicit ParameterCallbacks (Parts parts);

    /** The processor's own records, then the global, state-model, playback and recording ones;
        once, on the message thread, before the records are handed to the parameter manager. */
    void install (ProcessorParameters& own, Parameters::GlobalParamSet& global);

    /** Makes sure the project has a global voicing transform, switched and set as the global
        voicing parameters say; message thread, after install. */
    void ensureGlobalVoicingTransform();

    /** Whether the master track's chords are held back for the keys lock; any thread. */
    bool isKeysLockChordMuteOn() const noexcept { return keysLockChordMute.load(); }

private:
    void installOwn (ProcessorParameters& own);
    void installRecording (ProcessorParameters& own);

    /** The global parameters that edit global transforms: the motion switch, the arpeggio step and
        the two voicing settings. */
    void installGlobalTransforms();
    void installStateModels();
    void installPlayback();

    /** The change callback of a global parameter that edits the project's first global transform
        of kind T. It may run on any thread and only posts the value: on the message thread the
        setter gets that transform and the latest value, unless the processor is gone or the project
        has no such transform by then. Built on the message thread.
    */
    template <typename T>
    Core::Parameters::ParamData::ChangeCallback
    globalTransformCallback (std::function<void (std::shared_ptr<T>, float)> setter);

    /** The choice text of "time_sig_den" at the value's index, as a number. */
    int timeSignatureDenominatorFor (float choiceValue) const noexcept;

    /** Recomputes the chord mute from its three parameters; message thread, from their callbacks. */
    void updateKeysLockChordMute();

    const Parts parts;
    Parameters::GlobalParamSet* globalParams = nullptr;
    const Core::Parameters::ParamData* timeSigDen = nullptr;

    std::atomic<bool> powerOn {true};

    // While a chord-based keys-lock type is on, the master track's chords are held back so that
    // only the played keys sound. The ids are made once, so that reading the parameters allocates
    // nothing.
    const struct
    {
        juce::String mute {"keys_lock_chord_mute"}, power {"global_keys_lock_power"}, type {"global_keys_lock_type"};
    } chordMuteParameterIds;
    std::atomic<bool> keysLockChordMute {false};
};

} // namespace Quorel::Plugin
