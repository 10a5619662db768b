#pragma once

#include "playback/Transport.h"
#include "playback/engine/EngineState.h"
#include "playback/engine/SequenceHandover.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/DynamicAttachment.h"
#include "sequencer/properties/Properties.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pluginmanager
{
class PluginInstance;
}

namespace Quorel::Core::Sampler
{
class SoundManager;
}

namespace Quorel::Core::Sequencer
{
class UndoManager;
}

namespace Quorel::Playback
{

class MidiOutputDevice;
class PlaybackEngineManager;
class PlaybackHost;

/** One mixer channel of the main arrangement: plays one track's clips through a built-in sound or
    a hosted instrument, runs up to five insert plug-ins, applies volume, pan, solo, mute and power,
    and produces audio and MIDI.

    Created, owned and destroyed by the PlaybackEngineManager on the message thread. Everything is
    message thread except prepareToPlay, renderBlock, renderBus and addBlockMidi (audio thread) and
    requestAllNotesOff (any thread). The render reads the track's notes from a sequence built on the
    message thread and handed over without a lock; instruments and inserts are swapped under the
    instrument lock, which the render only tries.
*/
class PlaybackEngine : public Core::Sequencer::Track::Observer,
                       public Core::Parameters::IAttachment::Observer,
                       public Core::Sequencer::ISubject,
                       public Core::Sequencer::Serializable,
                       public Core::Sequencer::Properties::Observer
{
public:
    enum Kind
    {
        trackEngine = 0,
        busEngine = 1,
        masterEngine = 2
    };

    enum ParameterKind
    {
        volumeParameter = 0,
        panParameter,
        soloParameter,
        muteParameter,
        poweredParameter,
        attackParameter,
        decayParameter,
        sustainParameter,
        releaseParameter,
        cutoffParameter,
        reverbParameter,
        delayParameter,
        instrumentIdKey,
        instrumentNameKey,
        midiOutputKey
    };

    /** Stands for an instrument or insert that is set but whose plug-in is not loaded. */
    static constexpr const char* notLoaded = "garbage";
    static constexpr int numInserts = EngineState::numInserts;

    using SoloCheck = std::function<bool (unsigned int engineUid)>;

    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onInstrumentChanged (PlaybackEngine&, const juce::String& /*identifier*/,
                                          const juce::String& /*name*/)
        {
        }
        virtual void onInsertsChanged (PlaybackEngine&, const juce::String& /*identifier*/, int /*slot*/,
                                       const juce::String& /*name*/)
        {
        }
    };

    PlaybackEngine (PlaybackEngineManager& manager, PlaybackHost& host, unsigned int uid, int kind,
                    std::shared_ptr<Core::Sequencer::Track> track, SoloCheck soloCheck,
                    Core::Sequencer::UndoManager* undoManager);

    /** A blank engine (uid 0, track kind, no track) for a restore. */
    PlaybackEngine (PlaybackEngineManager& manager, PlaybackHost& host, SoloCheck soloCheck,
                    Core::Sequencer::UndoManager* undoManager);

    ~PlaybackEngine() override;

    static std::string getParameterId (int parameterKind);
    /** "insert_" + slot + "_powered_id" (type 0), "_id" (1) or "_name" (2); empty otherwise. */
    static std::string makeInsertParameterId (int type, int slot);

    //==============================================================================
    unsigned int getUid() const noexcept { return uid; }
    int getKind() const noexcept { return kind; }
    Core::Sequencer::Properties& getProperties() noexcept { return properties; }
    std::shared_ptr<Core::Parameters::IAttachment> getParameterAttachment (const std::string& id) const;
    unsigned int getAttachedTrackUid() const noexcept { return attachedTrackUid.load(); }
    std::string getName() const;

    juce::String getInstrumentId() const;
    juce::String getInstrumentName() const { return state.instrumentName; }
    /** The identifier stored for the instrument, loaded or not. */
    juce::String getStoredInstrumentId() const { return state.instrumentId; }
    juce::String getInsertId (int slot) const;
    juce::String getInsertName (int slot) const;
    juce::String getStoredInsertId (int slot) const;
    int getInsertCount() const;
    bool isSoloed() const noexcept { return state.solo.load(); }
    const EngineState& getState() const noexcept { return state; }
    float getOutputLevel (int channel) const noexcept;

    int getOutputChannel() const;
    void setOutputChannel (int channel);
    juce::String getMidiOutputName() const;
    void setMidiOutputName (const juce::String& identifier);

    void setInstrumentId (const juce::String& identifier);
    void setInsertId (const juce::String& identifier, int slot);
    void swapInsertIndices (int a, int b);
    void showInstrumentEditor();
    void showInsertEditor (int slot);

    /** The hosted instrument, or nullptr for a built-in sound or none. */
    pluginmanager::PluginInstance* getInstrumentPlugin() const noexcept { return instrumentPlugin.get(); }
    pluginmanager::PluginInstance* getInsertPlugin (int slot) const noexcept;
    Core::Sampler::SoundManager* getSampler() const noexcept { return sampler.get(); }

    /** Rebuilds the track's notes and hands them to the render. */
    void updateSequence();

    /** Rebuilds them now, or once at the end of the undo or redo that runs. */
    void requestSequenceUpdate();

    //==============================================================================
    void storeLiveState (const Core::Sequencer::ActionContext& context);
    void applyState (const std::vector<unsigned char>& bytes);
    /** The hosted plug-ins' states as a "plugin_tree"; empty states of insert plug-ins included. */
    std::vector<unsigned char> makePluginTree();
    void restorePluginStates (const std::vector<unsigned char>& pluginTree);

    Core::Sequencer::SerializedData serialize() const override;
    std::function<void()> deserialize (const Core::Sequencer::SerializedData& data) override;

    //==============================================================================
    // Any thread.
    void requestAllNotesOff() noexcept { allNotesOffRequested.store (true); }

    /** Message thread: live MIDI for the next render. */
    void queueMidi (const juce::MidiBuffer& midi);

    //==============================================================================
    // Audio thread.
    void prepareToPlay (double sampleRate, int blockSize, int numChannels);
    void setPosition (const juce::AudioPlayHead::PositionInfo& info, const Transport::BlockPosition& block) noexcept;
    void addBlockMidi (const juce::MidiBuffer& midi) noexcept;
    void renderBlock (juce::AudioBuffer<float>& host, const juce::MidiBuffer& input) noexcept;
    void renderBus (juce::AudioBuffer<float>& host) noexcept;
    void setSequenceSuppressed (bool suppressed) noexcept;

    /** The render's results, read by the manager after renderBlock. */
    const juce::MidiBuffer& getMidiOutput() const noexcept { return midiOut; }
    bool isAudible() const noexcept { return audible.load(); }
    bool wasAudibleLastBlock() const noexcept { return wasAudible; }
    void setWasAudible (bool value) noexcept { wasAudible = value; }
    bool isSounding (int note) const noexcept { return note >= 0 && note < 128 && sounding[(size_t) note].active; }
    /** The MIDI output device, or nullptr for the host; read under the render lock. */
    MidiOutputDevice* getDeviceForRender() const noexcept { return device.get(); }
    int getOutputChannelForRender() const noexcept { return outputChannel.load(); }
    /** Whether the render lock was free; the manager holds it around a render. */
    juce::SpinLock& getRenderLock() noexcept { return renderLock; }
    /** Guards the instrument and inserts while the message thread swaps them; the audio thread
        only tries it. */
    juce::SpinLock& getInstrumentLock() noexcept { return instrumentLock; }

    //==============================================================================
    void onClipAttached (Core::Sequencer::Track&, unsigned int) override { requestSequenceUpdate(); }
    void onClipDetached (Core::Sequencer::Track&, unsigned int) override { requestSequenceUpdate(); }
    void onClipMoved (Core::Sequencer::Track&, unsigned int) override { requestSequenceUpdate(); }
    void onClipResized (Core::Sequencer::Track&, unsigned int) override { requestSequenceUpdate(); }
    void onClipChanged (Core::Sequencer::Track&, unsigned int) override { requestSequenceUpdate(); }
    void onAttachmentParameterChanged (Core::Parameters::IAttachment& attachment, float value, bool isFinal) override;
    void onPropertyChanged (const Core::Sequencer::Properties&, const std::string& key, const std::any& value,
                            const std::optional<std::any>& oldValue) override;
    void onPropertyRemoved (const Core::Sequencer::Properties&, const std::string& key,
                            const std::any& oldValue) override;

private:
    struct SoundingNote
    {
        bool active = false;
        /** The note-on in the sequence; nullptr for a note started by live MIDI. */
        const juce::MidiMessageSequence::MidiEventHolder* event = nullptr;
    };

    void construct();
    void initParameters();
    void initMixParameters();
    /** The sampler's envelope, filter and effects. */
    void initSoundParameters();
    void initInsertParameters();
    void addParameter (Core::Parameters::ParamData record);
    void attachTrack (std::shared_ptr<Core::Sequencer::Track> track);
    void setParameter (int parameterKind, float value);
    void setParameter (const std::string& id, float value);
    void applyPower (bool shouldBePowered);
    void reapplyParameter (const std::string& id);
    void reopenMidiOutput();
    juce::String nameForIdentifier (const juce::String& identifier) const;
    std::unique_ptr<pluginmanager::PluginInstance> buildPlugin (const juce::String& identifier);
    void notifyInstrumentChanged (const juce::String& identifier, const juce::String& name);
    void notifyInsertsChanged (const juce::String& identifier, int slot, const juce::String& name);

    // Render steps.
    void handleAllNotesOff() noexcept;
    void takeNewSequence() noexcept;
    void trackLiveNotes (const juce::MidiBuffer& input) noexcept;
    void schedule (int numSamples) noexcept;
    void releaseNotesNotCovering (double tick, int samplePosition) noexcept;
    void windowPass (double from, double to, double sampleShift, double ticksPerSample, int numSamples) noexcept;
    void balanceNotes() noexcept;
    void balanceNote (const juce::MidiMessage& message, int samplePosition) noexcept;
    void updateGain() noexcept;
    void renderInstrument() noexcept;
    void beginMidiOutput() noexcept;
    void writeMidiOutput (int numSamples) noexcept;
    void addNoteOff (int note, int samplePosition) noexcept;

    unsigned int uid = 0;
    PlaybackEngineManager& manager;
    PlaybackHost& host;
    Core::Sequencer::UndoManager* undoManager;
    Core::Sequencer::Properties properties;
    std::unique_ptr<Core::Sequencer::ScopedObserver<PlaybackEngine, Core::Sequencer::Properties>> propertiesObserver;
    EngineState state;
    bool deserializing = false;
    std::map<std::string, std::shared_ptr<Core::Parameters::DynamicAttachment>> attachments;
    std::map<std::string,
             std::unique_ptr<Core::Sequencer::ScopedObserver<PlaybackEngine, Core::Parameters::IAttachment>>>
        attachmentObservers;
    bool notifying = false;
    int kind = trackEngine;
    std::unique_ptr<Core::Sampler::SoundManager> sampler;
    std::unique_ptr<pluginmanager::PluginInstance> instrumentPlugin;
    std::array<std::unique_ptr<pluginmanager::PluginInstance>, numInserts> inserts;
    bool instrumentIsPlugin = false;
    SoloCheck soloCheck;
    std::atomic<bool> audible {false};
    bool wasAudible = false;
    std::unique_ptr<Core::Sequencer::ScopedObserver<PlaybackEngine, Core::Sequencer::Track>> trackObserver;
    std::shared_ptr<Core::Sequencer::Track> track;
    std::atomic<unsigned int> attachedTrackUid {0};

    // Render side.
    SequenceHandover sequences;
    const juce::MidiMessageSequence* sequence = nullptr;
    std::array<SoundingNote, 128> sounding {};
    bool wasPlaying = false;
    std::atomic<bool> allNotesOffRequested {false};
    bool sequenceChanged = false;
    std::atomic<bool> sequenceSuppressed {false};
    std::atomic<int> queuedBusy {0};
    juce::MidiBuffer queued, carry, block, pluginMidi, midiOut, balanceOut;
    std::atomic<int> outputChannel {1};
    int lastOutputChannel = 1;
    juce::AudioBuffer<float> scratch;
    juce::dsp::Gain<float> gain;
    juce::dsp::Panner<float> panner;
    float appliedPan = 0.0f;
    std::array<std::atomic<float>, 2> levels {};
    juce::AudioPlayHead::PositionInfo positionInfo;
    Transport::BlockPosition blockPosition;
    std::atomic<double> sampleRate {22000.0};
    std::atomic<int> blockSize {512};
    std::atomic<int> numChannels {2};
    juce::SpinLock instrumentLock, renderLock;
    std::shared_ptr<MidiOutputDevice> device;
    int heldCount[16][128] {};
    int sentCount[16][128] {};
    bool applyingState = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlaybackEngine)
    JUCE_DECLARE_NON_COPYABLE (PlaybackEngine)
};

} // namespace Quorel::Playback
