/*
 * Plays a track through an instrument, a row of insert plug-ins, gain and pan, or runs a bus
 * through the same chain without the instrument, and keeps the settings behind it as undoable
 * document data. A parameter change runs its callback, which updates the state and the live
 * sampler or plug-in, and is then stored as one block of bytes in the properties. Undo and loading
 * go the other way, from the stored bytes through applyState() to the parameters, and the flags
 * notifying, applyingState and deserializing keep the two directions from feeding each other. On
 * the audio thread a block gathers queued, sequenced and incoming MIDI, balances its notes and
 * renders. Instruments are swapped under a spin lock that the render only tries, and
 * prepareToPlay() and setPosition() have to run before the block they serve.
 */
#include "playback/engine/PlaybackEngine.h"

#include "playback/engine/MidiOutputDevice.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/engine/PlaybackHost.h"
#include "playback/hosting/PluginInstance.h"
#include "playback/hosting/PluginManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"
#include "playback/sampler/SoundManager.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/content/UntrustedValueTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quorel::Playback
{

using Core::Parameters::ParamData;
using Core::Sequencer::ActionContext;
using Core::Sequencer::SerializedData;

namespace
{
// The MIDI buffers of a render hold what one block carries without growing on the audio thread:
// a note-off for every note of every channel (an all-notes-off) and up to two events at each
// sample. A short message takes nine bytes in a juce::MidiBuffer: its position, its size, its bytes.
constexpr size_t midiEventBytes = sizeof (int32_t) + sizeof (uint16_t) + 3;
constexpr size_t allNotesOffEvents = 16 * 128;
constexpr size_t eventsPerSample = 2;

// A block of 512 samples gives 9 * (2048 + 2 * 512) = 27648 bytes. The count is raised to at least
// 1 before the cast, because a negative value would turn into a huge size_t.
size_t midiBytesPerBlock (int samples)
{
    return midiEventBytes * (allNotesOffEvents + eventsPerSample * (size_t) std::max (samples, 1));
}

constexpr int defaultSoundBank = 41;
constexpr double ticksPerQuarter = Transport::ticksPerQuarterNote;
constexpr ActionContext everyFlag {};
// These strings are the keys under which values are saved with the document, so changing one would
// lose the matching value in documents already saved.
constexpr const char* nameKey = "name";
constexpr const char* engineTypeKey = "engineType";
constexpr const char* attachedTrackKey = "attachedTrack";
constexpr const char* outputChannelKey = "outputChannel";
constexpr const char* liveStateKey = "live_state";
constexpr const char* largeStateKey = "large_state";
constexpr const char* pluginTreeType = "plugin_tree";
constexpr const char* instrumentStateKey = "ext_inst_state";

// Guards the indices of heldCount and sentCount, which are read as [channel - 1][note]. Notes
// below 12 are left out, so they pass through the balancing without being counted.
bool isCountedNote (int channel, int note) noexcept
{
    return channel >= 1 && channel <= 16 && note >= 12 && note <= 127;
}

// A minus sign comes with the number itself, so only the plus is added: 3 with one decimal and
// "dB" gives "+3.0dB", -20 with none and "%" gives "-20%", and zero has no sign.
juce::String signedText (float value, int decimals, const juce::String& label)
{
    const auto number = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
    return (value > 0.0f ? "+" : "") + number + label;
}

// 250 gives "250ms" and 1500 gives "1.5s".
juce::String timeText (float milliseconds)
{
    if (milliseconds < 1000.0f)
        return juce::String (juce::roundToInt (milliseconds)) + "ms";

    return juce::String (milliseconds / 1000.0f, 1) + "s";
}

// 440 gives "440Hz" and 2500 gives "2.5kHz".
juce::String cutoffText (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + "Hz";

    return juce::String (hz / 1000.0f, 1) + "kHz";
}

juce::String percentText (float value) { return juce::String (juce::roundToInt (value)) + "%"; }

/** A float parameter of the engine's own, not shown to the host. */
ParamData makeFloatParameter (int parameterKind, const char* name, juce::NormalisableRange<float> range,
                              float defaultValue, const char* label)
{
    ParamData record;
    record.type = ParamData::Type::Float;
    record.id = PlaybackEngine::getParameterId (parameterKind);
    record.name = name;
    record.range = range;
    record.defaultValue = defaultValue;
    record.label = label;
    record.isHostParameter = false;
    return record;
}

/** An on/off parameter of the engine's own, not shown to the host. */
ParamData makeSwitchParameter (const std::string& id, const char* name, float defaultValue)
{
    ParamData record;
    record.type = ParamData::Type::Bool;
    record.id = id;
    record.name = name;
    // The interval of 1 leaves 0 and 1 as the two values; the callbacks tell them apart at 0.5.
    record.range = {0.0f, 1.0f, 1.0f};
    record.defaultValue = defaultValue;
    record.isHostParameter = false;
    return record;
}

// Takes the record by value and returns it, so it can be nested with withChange() around a freshly
// made record. The wrapper drops the two arguments that the texts here have no use for.
ParamData withText (ParamData record, std::function<juce::String (float)> text)
{
    record.valueToText = [text = std::move (text)] (float value, int, const ParamData&) { return text (value); };
    return record;
}

// The callback runs on a change and again from reapplyParameter() with an unchanged value, so it
// has to bear being run twice with the same number.
ParamData withChange (ParamData record, std::function<void (float)> change)
{
    record.onChange = std::move (change);
    return record;
}

juce::NormalisableRange<float> linearRange (float start, float end, float interval) { return {start, end, interval}; }

// Skews the range so that `centre` lies at the middle of the control. For 0 to 1000 centred on
// 100, the half-way position gives 100 instead of 500, which leaves more travel for short times.
// The centre has to lie strictly between start and end.
juce::NormalisableRange<float> centredRange (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range (start, end, interval);
    range.setSkewForCentre (centre);
    return range;
}

// Spreads the cutoff evenly by octave: 20 Hz to 20 kHz is a ratio of 1000, or about 9.97 octaves,
// so the middle position gives 20 * 2^4.98, about 632 Hz. The value is clamped before the
// logarithm, since zero would give minus infinity. The third function replaces snapping to an
// interval and only clamps.
juce::NormalisableRange<float> cutoffRange()
{
    static const float octaves = std::log2 (1000.0f);
    return {20.0f, 20000.0f, [] (float, float, float v) { return 20.0f * std::pow (2.0f, v * octaves); },
            [] (float, float, float x) { return std::log2 (juce::jlimit (20.0f, 20000.0f, x) / 20.0f) / octaves; },
            [] (float, float, float x) { return juce::jlimit (20.0f, 20000.0f, x); }};
}

// An attachment of another type has no initial update to report, so the failed cast counts as an
// ordinary change.
bool isSendingInitialUpdate (const Core::Parameters::IAttachment& attachment)
{
    const auto* dynamic = dynamic_cast<const Core::Parameters::DynamicAttachment*> (&attachment);
    return dynamic != nullptr && dynamic->isSendingInitialUpdate();
}

// Copies the bytes out, because the stream frees its memory when it goes out of scope in the
// caller.
std::vector<unsigned char> bytesOf (const juce::MemoryOutputStream& stream)
{
    const auto* data = static_cast<const unsigned char*> (stream.getData());
    return {data, data + stream.getDataSize()};
}
} // namespace

//==============================================================================
PlaybackEngine::PlaybackEngine (PlaybackEngineManager& owner, PlaybackHost& services, unsigned int engineUid,
                                int engineKind, std::shared_ptr<Core::Sequencer::Track> trackToFollow, SoloCheck check,
                                Core::Sequencer::UndoManager* undo) :
    uid (engineUid),
    manager (owner), host (services), undoManager (undo), properties (undo), kind (engineKind),
    soloCheck (std::move (check))
{
    // Comes first, since the properties need their observer and the gain and panner their set-up
    // before parameters and state are put in.
    construct();
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    initParameters();

    if (kind == trackEngine)
    {
        // Runs outside applyState(), so setInstrumentId() takes over the sound's own envelope. If
        // the sound bank is missing or the sound is not installed, no instrument is chosen here.
        if (!host.isDefaultInstrumentNoSound())
            if (auto* library = host.getSoundBankLibrary();
                library != nullptr && library->isSoundInstalled (defaultSoundBank))
                setInstrumentId (Core::Sampler::makeInternalInstrumentId (defaultSoundBank));

        if (trackToFollow != nullptr)
        {
            // The track is saved by its uid, which deserialize() uses to find it again in the
            // arrangement; the pointer itself is not saved.
            properties.set (attachedTrackKey, trackToFollow->getUid(), ActionContext::allClear());
            attachTrack (std::move (trackToFollow));
        }
    }

    // applyState() stores nothing itself, since storeLiveState() turns back while applyingState is
    // set. The result therefore has to be stored by the separate call below.
    applyState ({});
    // The first settings are there to go back to when the first change is undone.
    storeLiveState (ActionContext::allClear());
    properties.set (engineTypeKey, kind, ActionContext::allClear());

    if (kind == masterEngine)
        properties.set (nameKey, std::string ("Master"), ActionContext::allClear());
}

// Makes an engine with parameters but without a uid, kind, track or instrument passed in.
// deserialize() supplies these, and until then the members keep their initial values.
PlaybackEngine::PlaybackEngine (PlaybackEngineManager& owner, PlaybackHost& services, SoloCheck check,
                                Core::Sequencer::UndoManager* undo) :
    manager (owner),
    host (services), undoManager (undo), properties (undo), soloCheck (std::move (check))
{
    construct();
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    initParameters();
}

PlaybackEngine::~PlaybackEngine()
{
    // A deferred sequence update holds a raw pointer to this engine, so it has to be cancelled
    // before anything is taken apart.
    if (undoManager != nullptr)
        undoManager->cancelDeferred (this);

    // From here on weak references to this engine read null, so a plug-in restore still waiting in
    // the message queue finds no engine and does nothing.
    masterReference.clear();
    device.reset();
    trackObserver.reset();

    for (auto& insert : inserts)
        insert.reset();

    instrumentPlugin.reset();
    sampler.reset();
}

void PlaybackEngine::construct()
{
    // Through this observer a written output channel reaches the audio thread and an undone state
    // comes back to applyState().
    propertiesObserver =
        std::make_unique<Core::Sequencer::ScopedObserver<PlaybackEngine, Core::Sequencer::Properties>> (this,
                                                                                                        &properties);

    // With this rule the centre leaves both channels at unity gain, and panning to one side raises
    // that channel while the other falls.
    panner.setRule (juce::dsp::PannerRule::linear);
    panner.setPan (0.0f);
    gain.setGainLinear (1.0f);
    // Gain changes are spread over 20 ms, 960 samples at 48 kHz, so that mute, solo and volume
    // steps do not click.
    gain.setRampDurationSeconds (0.02);
    // Gives the buffers and processors a usable size from the members' initial values, before a
    // host has announced its own.
    prepareToPlay (sampleRate.load(), blockSize.load(), numChannels.load());
}

//==============================================================================
std::string PlaybackEngine::getParameterId (int parameterKind)
{
    // The parameter kind is the index, so the order has to follow the enumerators. The strings are
    // also the keys of the attachments: inserting one in the middle would shift every kind after
    // it to another parameter. A kind outside the table gives an empty id.
    static const char* const ids[] = {"inst_vol_id",     "inst_pan_id",    "inst_solo_id",   "inst_mute_id",
                                      "inst_powered_id", "inst_attack_id", "inst_decay_id",  "inst_sustain_id",
                                      "inst_release_id", "inst_cutoff_id", "inst_reverb_id", "inst_delay_id",
                                      "inst_id",         "inst_name",      "inst_output_id"};

    if (parameterKind < 0 || parameterKind >= (int) std::size (ids))
        return {};

    return ids[parameterKind];
}

// `type` picks the suffix: 0 for the power switch, 1 for the id, 2 for the name. The power switch
// is the one that initInsertParameters() makes into a parameter.
std::string PlaybackEngine::makeInsertParameterId (int type, int slot)
{
    static const char* const suffixes[] = {"_powered_id", "_id", "_name"};

    if (type < 0 || type > 2)
        return {};

    return EngineState::insertKey (slot, suffixes[type]).toStdString();
}

void PlaybackEngine::initParameters()
{
    initMixParameters();
    initSoundParameters();
    initInsertParameters();
}

// The volume, pan, solo and mute callbacks write atomics that updateGain() reads on the audio
// thread, so a change is heard from the next block without taking a lock. Volume is centred on 0
// dB, which puts unity gain at the middle of the control although only 12 of its 108 dB lie above.
void PlaybackEngine::initMixParameters()
{
    addParameter (withChange (
        withText (makeFloatParameter (volumeParameter, "Volume", centredRange (-96.0f, 12.0f, 0.1f, 0.0f), 0.0f, "dB"),
                  [] (float v) { return signedText (v, 1, "dB"); }),
        [this] (float v) { state.volume.store (v); }));
    addParameter (
        withChange (withText (makeFloatParameter (panParameter, "Pan", linearRange (-100.0f, 100.0f, 1.0f), 0.0f, "%"),
                              [] (float v) { return signedText (v, 0, "%"); }),
                    [this] (float v) { state.pan.store (v); }));
    addParameter (withChange (makeSwitchParameter (getParameterId (soloParameter), "Solo", 0.0f),
                              [this] (float v) { state.solo.store (v > 0.5f); }));
    addParameter (withChange (makeSwitchParameter (getParameterId (muteParameter), "Mute", 0.0f),
                              [this] (float v) { state.mute.store (v > 0.5f); }));
    addParameter (withChange (makeSwitchParameter (getParameterId (poweredParameter), "Powered", 1.0f),
                              [this] (float v) { applyPower (v > 0.5f); }));
}

void PlaybackEngine::initSoundParameters()
{
    // Stores the value in the state and hands it to the sampler, when there is one.
    const auto soundChange = [this] (float EngineState::*field, auto apply)
    {
        // The result is a callback for one field; `apply` is copied into it because the callback
        // outlives this call.
        return [this, field, apply] (float value)
        {
            // The state keeps the unit of the control and `apply` converts it for the sampler: an
            // attack of 250 ms is stored as 250 and handed over as 0.25 s. Without a sampler the
            // value is still kept here.
            state.*field = value;

            if (sampler != nullptr)
                apply (*sampler, value);
        };
    };

    addParameter (withChange (withText (makeFloatParameter (attackParameter, "Attack",
                                                            centredRange (0.0f, 1000.0f, 1.0f, 100.0f), 0.0f, "ms"),
                                        timeText),
                              soundChange (&EngineState::attack, [] (auto& s, float x) { s.setAttack (x * 0.001f); })));
    addParameter (withChange (
        withText (makeFloatParameter (decayParameter, "Decay", centredRange (0.0f, 1000.0f, 1.0f, 100.0f), 0.0f, "ms"),
                  timeText),
        soundChange (&EngineState::decay, [] (auto& s, float x) { s.setDecay (x * 0.001f); })));
    addParameter (withChange (
        withText (makeFloatParameter (sustainParameter, "Sustain", linearRange (0.0f, 100.0f, 1.0f), 100.0f, "%"),
                  percentText),
        soundChange (&EngineState::sustain, [] (auto& s, float x) { s.setSustain (x / 100.0f); })));
    addParameter (
        withChange (withText (makeFloatParameter (releaseParameter, "Release",
                                                  centredRange (1.0f, 10000.0f, 1.0f, 1000.0f), 10.0f, "ms"),
                              timeText),
                    soundChange (&EngineState::release, [] (auto& s, float x) { s.setRelease (x * 0.001f); })));
    addParameter (withChange (
        withText (makeFloatParameter (cutoffParameter, "Cutoff", cutoffRange(), 20000.0f, "hz"), cutoffText),
        soundChange (&EngineState::cutoff, [] (auto& s, float x) { s.setCutoff (x); })));
    // The sampler gets at most 60 for a full 100 percent, and 15 for the default of 25.
    // setInstrumentId() uses the same factor when it prepares a new sampler, so the two have to
    // change together.
    addParameter (withChange (
        withText (makeFloatParameter (reverbParameter, "Reverb", linearRange (0.0f, 100.0f, 1.0f), 25.0f, "%"),
                  percentText),
        soundChange (&EngineState::reverb, [] (auto& s, float x) { s.setReverbMix (x * 0.6f); })));
    addParameter (
        withChange (withText (makeFloatParameter (delayParameter, "Delay", linearRange (0.0f, 100.0f, 1.0f), 0.0f, "%"),
                              percentText),
                    soundChange (&EngineState::delay, [] (auto& s, float x) { s.setDelayLevel (x / 100.0f); })));
}

void PlaybackEngine::initInsertParameters()
{
    for (int slot = 0; slot < numInserts; ++slot)
        addParameter (withChange (makeSwitchParameter (makeInsertParameterId (0, slot), "Insert Powered", 1.0f),
                                  [this, slot] (float v)
                                  {
                                      // The switch is kept even while the slot is empty.
                                      // setInsertId() runs this callback again after loading,
                                      // which passes the kept value on to the new plug-in.
                                      state.insertPowered[(size_t) slot] = v > 0.5f;

                                      if (auto& insert = inserts[(size_t) slot])
                                          insert->setBypassed (v <= 0.5f);
                                  }));
}

void PlaybackEngine::addParameter (ParamData record)
{
    const auto id = record.id.toStdString();

    // The first parameter with an id stays; a second one is ignored, so pointers handed out by
    // getParameterAttachment() keep referring to the live attachment.
    if (attachments.count (id) != 0)
        return;

    auto attachment = std::make_shared<Core::Parameters::DynamicAttachment> (undoManager, record);
    // The observer takes the raw pointer while `attachment` still owns the object, so the move
    // into the map has to come last.
    attachmentObservers[id] =
        std::make_unique<Core::Sequencer::ScopedObserver<PlaybackEngine, Core::Parameters::IAttachment>> (
            this, attachment.get());
    attachments[id] = std::move (attachment);
}

std::shared_ptr<Core::Parameters::IAttachment> PlaybackEngine::getParameterAttachment (const std::string& id) const
{
    auto it = attachments.find (id);
    return it != attachments.end() ? it->second : nullptr;
}

void PlaybackEngine::onAttachmentParameterChanged (Core::Parameters::IAttachment& attachment, float value, bool isFirst)
{
    // Runs before the checks below, so the value reaches the state and the sound even during
    // applyState() or while notifying; those cases only skip the storing.
    if (const auto& change = attachment.getParamData().onChange)
        change (value);

    // An initial update reports the value the engine already holds: storing it would only add a
    // "live_state" the document did not have, or serialise the state again to find it unchanged.
    if (notifying || isSendingInitialUpdate (attachment))
        return;

    // Storing makes the properties report the change back to onPropertyChanged(). With the flag
    // set, applyState() returns at once instead of applying again what was just written.
    const juce::ScopedValueSetter<bool> guard (notifying, true);
    // The first value of a gesture opens a new undo transaction and later ones join it, so a drag
    // does not fill the history with single steps.
    storeLiveState ({.newTransaction = isFirst});
}

// Goes through the attachment instead of writing the state, so that the callback and the storing
// in onAttachmentParameterChanged() take part. An unknown id is ignored.
void PlaybackEngine::setParameter (const std::string& id, float value)
{
    if (auto it = attachments.find (id); it != attachments.end())
        it->second->setValueAsCompleteGesture (value);
}

void PlaybackEngine::setParameter (int parameterKind, float value)
{
    setParameter (getParameterId (parameterKind), value);
}

// Runs the callback with the value the parameter already has. It is for a sampler or plug-in that
// arrived after the value was set, where no change is left to trigger the callback.
void PlaybackEngine::reapplyParameter (const std::string& id)
{
    if (auto it = attachments.find (id); it != attachments.end())
        if (const auto& change = it->second->getParamData().onChange)
            change (it->second->getParamData().currentValue.load());
}

void PlaybackEngine::applyPower (bool shouldBePowered)
{
    // Kept in the state first, so the choice holds with neither instrument present;
    // setInstrumentId() applies it to the next one through reapplyParameter().
    state.powered = shouldBePowered;

    if (instrumentPlugin != nullptr)
        instrumentPlugin->setBypassed (!shouldBePowered);

    if (sampler != nullptr)
        sampler->setPowered (shouldBePowered);
}

//==============================================================================
std::string PlaybackEngine::getName() const { return properties.get<std::string> (nameKey, {}); }

juce::String PlaybackEngine::getInstrumentId() const
{
    if (state.instrumentId.isNotEmpty() && sampler == nullptr && instrumentPlugin == nullptr)
        return notLoaded;

    return state.instrumentId;
}

juce::String PlaybackEngine::getInsertId (int slot) const
{
    if (slot < 0 || slot >= numInserts)
        return {};

    if (state.insertIds[(size_t) slot].isNotEmpty() && inserts[(size_t) slot] == nullptr)
        return notLoaded;

    return state.insertIds[(size_t) slot];
}

// Gives the id as it is saved, also when the plug-in did not load, where getInsertId() would
// answer notLoaded.
juce::String PlaybackEngine::getStoredInsertId (int slot) const
{
    return slot >= 0 && slot < numInserts ? state.insertIds[(size_t) slot] : juce::String();
}

juce::String PlaybackEngine::getInsertName (int slot) const
{
    return slot >= 0 && slot < numInserts ? state.insertNames[(size_t) slot] : juce::String();
}

pluginmanager::PluginInstance* PlaybackEngine::getInsertPlugin (int slot) const noexcept
{
    return slot >= 0 && slot < numInserts ? inserts[(size_t) slot].get() : nullptr;
}

// Counts plug-ins that are loaded, so a slot with a stored id but no instance is not included.
int PlaybackEngine::getInsertCount() const
{
    return (int) std::count_if (inserts.begin(), inserts.end(), [] (const auto& insert) { return insert != nullptr; });
}

// Peak of the last rendered block after gain and pan; a channel other than 0 and 1 reads as
// silence.
float PlaybackEngine::getOutputLevel (int channel) const noexcept
{
    return channel == 0 || channel == 1 ? levels[(size_t) channel].load() : 0.0f;
}

// The default of 1 has to match the one onPropertyRemoved() gives the audio thread, or the shown
// and the used channel would differ.
int PlaybackEngine::getOutputChannel() const { return properties.get<int> (outputChannelKey, 1); }

// Writes only the property. onPropertyChanged() copies the value into the atomic that the render
// reads, which also covers undo.
void PlaybackEngine::setOutputChannel (int channel) { properties.set (outputChannelKey, channel, everyFlag); }

juce::String PlaybackEngine::getMidiOutputName() const
{
    const juce::SpinLock::ScopedLockType lock (instrumentLock);
    return state.midiOutputName;
}

void PlaybackEngine::setMidiOutputName (const juce::String& identifier)
{
    {
        // The lock has to be released before reopenMidiOutput(), which reads the name through
        // getMidiOutputName() and takes the same lock. A juce::SpinLock cannot be taken twice by
        // one thread, so nesting them would hang.
        const juce::SpinLock::ScopedLockType lock (instrumentLock);
        state.midiOutputName = identifier;
    }

    reopenMidiOutput();
    storeLiveState (everyFlag);
}

void PlaybackEngine::reopenMidiOutput()
{
    const auto name = getMidiOutputName();
    // Stays null for an empty name or the default output, which makes the swap below drop the
    // device in use.
    std::shared_ptr<MidiOutputDevice> opened;

    if (name.isNotEmpty() && name != EngineState::defaultMidiOutput)
        opened = manager.getOrOpenMidiOutputDevice (name);

    {
        // Only the pointers change places under the lock. Afterwards `opened` holds the old device
        // and gives it up when the function returns, with the lock already free.
        const juce::SpinLock::ScopedLockType lock (renderLock);
        std::swap (device, opened);
    }
}

//==============================================================================
juce::String PlaybackEngine::nameForIdentifier (const juce::String& identifier) const
{
    if (auto* plugins = host.getPluginManager())
        if (auto description = plugins->getDescriptionForIdentifier (identifier))
            return description->name;

    return {};
}

// Builds the first known plug-in that matches the identifier, or returns null when there is no
// manager or no match. The caller owns the instance and puts it into the chain.
std::unique_ptr<pluginmanager::PluginInstance> PlaybackEngine::buildPlugin (const juce::String& identifier)
{
    auto* plugins = host.getPluginManager();

    if (plugins == nullptr)
        return {};

    for (const auto& description : plugins->getKnownPlugins())
        if (description.matchesIdentifierString (identifier))
        {
            auto instance = plugins->buildPlugin (description);

            if (instance != nullptr && instance->getPlugin() != nullptr)
            {
                // Prepared here, before the caller makes the instance visible to the render.
                instance->getPlugin()->prepareToPlay (sampleRate.load(), blockSize.load());

                // Loading a document builds its plug-ins too, and should not open a window for
                // each of them.
                if (!deserializing && host.shouldOpenPluginEditors())
                    instance->showEditorWindow();
            }

            return instance;
        }

    return {};
}

void PlaybackEngine::notifyInstrumentChanged (const juce::String& identifier, const juce::String& name)
{
    notifyObservers<Observer> ([&] (Observer* o) { o->onInstrumentChanged (*this, identifier, name); });
}

void PlaybackEngine::notifyInsertsChanged (const juce::String& identifier, int slot, const juce::String& name)
{
    notifyObservers<Observer> ([&] (Observer* o) { o->onInsertsChanged (*this, identifier, slot, name); });
}

void PlaybackEngine::setInstrumentId (const juce::String& identifier)
{
    if (kind != trackEngine)
        return;

    // Choosing the same id again is skipped only if its instrument is really there; after a failed
    // load the call goes on and tries once more.
    const bool loaded = instrumentIsPlugin ? instrumentPlugin != nullptr : sampler != nullptr;

    if (identifier == state.instrumentId && loaded)
        return;

    // A plug-in that is not installed keeps the name it was saved with, so it can still be named.
    if (const auto known = nameForIdentifier (identifier); known.isNotEmpty() || identifier != state.instrumentId)
        state.instrumentName = known;

    state.instrumentId = identifier;

    // While a change is being reported, a call only records the id and name; nothing is loaded or
    // stored.
    if (notifying)
        return;

    notifyInstrumentChanged (identifier, state.instrumentName);
    // Held until the function returns. The parameters set further down still reach the state and
    // the sampler, but do not store one by one, and the store below does not come back through
    // applyState().
    const juce::ScopedValueSetter<bool> guard (notifying, true);
    storeLiveState (everyFlag);

    // The old instruments are moved here and destroyed on return, after the lock is released.
    // Destroying them under the lock could take long, and the render would skip its instrument for
    // all that time.
    std::unique_ptr<Core::Sampler::SoundManager> removedSampler;
    std::unique_ptr<pluginmanager::PluginInstance> removedPlugin;

    if (identifier.isEmpty())
    {
        const juce::SpinLock::ScopedLockType lock (instrumentLock);
        removedSampler = std::move (sampler);
        removedPlugin = std::move (instrumentPlugin);
    }
    else if (Core::Sampler::isInternalInstrumentId (identifier.toStdString()))
    {
        auto* library = host.getSoundBankLibrary();

        if (library != nullptr)
        {
            // The new sampler is prepared, told to load its sound and given the mix before it is
            // put in place, so the render does not meet a half-prepared one.
            auto fresh = std::make_unique<Core::Sampler::SoundManager> (*library);
            fresh->prepare (sampleRate.load(), blockSize.load(), numChannels.load());
            fresh->loadSelectedSoundSamples (Core::Sampler::getInternalSoundIndex (identifier.toStdString()), [] {});
            fresh->setCutoff (state.cutoff);
            fresh->setReverbMix (state.reverb * 0.6f);
            fresh->setDelayLevel (state.delay / 100.0f);

            {
                const juce::SpinLock::ScopedLockType lock (instrumentLock);
                removedSampler = std::exchange (sampler, std::move (fresh));
                removedPlugin = std::move (instrumentPlugin);
                instrumentIsPlugin = false;
            }

            // A newly chosen sound brings its own envelope and starts without delay. While a
            // stored state is applied, the stored values win instead.
            if (!applyingState)
            {
                const auto envelope = sampler->getEnvelopeParameters();
                // The sound's own reverb: the new sampler's still holds this engine's mix.
                const auto reverb =
                    library->getReverbParameters (Core::Sampler::getInternalSoundIndex (identifier.toStdString()));
                // The sampler works in seconds and the parameter in milliseconds: 0.01 s is set as
                // 10, and the parameter's callback turns it back into 0.01 for the sampler.
                setParameter (attackParameter, envelope.attack * 1000.0f);
                setParameter (decayParameter, envelope.decay * 1000.0f);
                setParameter (sustainParameter, envelope.sustain * 100.0f);
                setParameter (releaseParameter, envelope.release * 1000.0f);
                setParameter (reverbParameter, reverb.wetLevel * 100.0f * 0.6f);
                setParameter (delayParameter, 0.0f);
                // The guard kept the parameters above from storing themselves, so they are stored
                // together here.
                storeLiveState (ActionContext::allClear());
            }
            else
            {
                sampler->setAttack (state.attack * 0.001f);
                sampler->setDecay (state.decay * 0.001f);
                sampler->setSustain (state.sustain / 100.0f);
                sampler->setRelease (state.release * 0.001f);
            }
        }
    }
    else
    {
        const bool known = host.getPluginManager() != nullptr && !host.getPluginManager()->getKnownPlugins().isEmpty();
        auto built = known ? buildPlugin (identifier) : nullptr;

        if (built != nullptr)
        {
            // The pointers and the flag change under one lock, so the render sees either the old
            // instrument or the new one with the matching flag.
            const juce::SpinLock::ScopedLockType lock (instrumentLock);
            removedPlugin = std::exchange (instrumentPlugin, std::move (built));
            removedSampler = std::move (sampler);
            instrumentIsPlugin = true;
        }
        else if (nameForIdentifier (identifier).isNotEmpty())
        {
            // The plug-in is known but could not be built. Observers hear that it is not loaded,
            // while the chosen id and name stay in the state and so in the document.
            notifyInstrumentChanged (notLoaded, state.instrumentName);
            return;
        }
    }

    // The new instrument has not seen the power switch yet, so its current value is applied once
    // more.
    reapplyParameter (getParameterId (poweredParameter));
}

void PlaybackEngine::setInsertId (const juce::String& identifier, int slot)
{
    if (slot < 0 || slot >= numInserts)
        return;

    auto& insert = inserts[(size_t) slot];

    // The same id is skipped only when its plug-in is loaded, so a slot whose plug-in failed to
    // load can be tried again.
    if (identifier == state.insertIds[(size_t) slot] && insert != nullptr)
        return;

    // A plug-in that is not installed keeps the name it was saved with, so it can still be named.
    if (const auto known = nameForIdentifier (identifier);
        known.isNotEmpty() || identifier != state.insertIds[(size_t) slot])
        state.insertNames[(size_t) slot] = known;

    state.insertIds[(size_t) slot] = identifier;

    if (notifying)
        return;

    notifyInsertsChanged (identifier, slot, state.insertNames[(size_t) slot]);
    const juce::ScopedValueSetter<bool> guard (notifying, true);
    storeLiveState (everyFlag);

    // Receives the old plug-in, which is destroyed when the function returns and the lock is free.
    std::unique_ptr<pluginmanager::PluginInstance> removed;

    if (identifier.isEmpty())
    {
        const juce::SpinLock::ScopedLockType lock (instrumentLock);
        removed = std::move (insert);
    }
    else if (state.insertNames[(size_t) slot].isNotEmpty())
    {
        auto built = buildPlugin (identifier);

        if (built == nullptr)
            notifyInsertsChanged (notLoaded, slot, state.insertNames[(size_t) slot]);

        // Taken after the plug-in is built and observers are told, so neither happens under the
        // lock. If the build failed, null goes in: the slot is empty while its id stays, and
        // getInsertId() then answers notLoaded.
        const juce::SpinLock::ScopedLockType lock (instrumentLock);
        removed = std::exchange (insert, std::move (built));
    }

    // Passes the slot's power switch on to the plug-in that has just arrived.
    reapplyParameter (makeInsertParameterId (0, slot));
}

void PlaybackEngine::swapInsertIndices (int a, int b)
{
    if (a < 0 || b < 0 || a >= numInserts || b >= numInserts || a == b)
        return;

    {
        // Keeps the two power switches set below from each storing a state of their own, with the
        // swap only half done.
        const juce::ScopedValueSetter<bool> guard (notifying, true);
        std::swap (state.insertIds[(size_t) a], state.insertIds[(size_t) b]);
        std::swap (state.insertNames[(size_t) a], state.insertNames[(size_t) b]);
        std::swap (state.insertPowered[(size_t) a], state.insertPowered[(size_t) b]);

        {
            // Just the two pointers change places under the lock; the plug-ins are neither rebuilt
            // nor moved in memory, so they keep their settings.
            const juce::SpinLock::ScopedLockType lock (instrumentLock);
            std::swap (inserts[(size_t) a], inserts[(size_t) b]);
        }

        for (const int slot : {a, b})
            notifyInsertsChanged (state.insertIds[(size_t) slot], slot, state.insertNames[(size_t) slot]);

        // The state was swapped above, but the parameters still show the old values. Setting them
        // brings controls and state together and sends the switch to the plug-in now in that slot.
        for (const int slot : {a, b})
            setParameter (makeInsertParameterId (0, slot), state.insertPowered[(size_t) slot] ? 1.0f : 0.0f);
    }

    // Stores the whole swap at once, as a single change of the state.
    storeLiveState (everyFlag);
}

void PlaybackEngine::showInstrumentEditor()
{
    if (instrumentIsPlugin && instrumentPlugin != nullptr)
        instrumentPlugin->showEditorWindow();
}

void PlaybackEngine::showInsertEditor (int slot)
{
    if (auto* insert = getInsertPlugin (slot))
        insert->showEditorWindow();
}

//==============================================================================
void PlaybackEngine::attachTrack (std::shared_ptr<Core::Sequencer::Track> trackToFollow)
{
    // The observer watches the old track through a raw pointer, so it goes before the track is
    // released.
    trackObserver.reset();
    track = std::move (trackToFollow);
    // A uid of 0 stands for no track.
    attachedTrackUid.store (track != nullptr ? track->getUid() : 0u);

    if (track != nullptr)
        trackObserver = std::make_unique<Core::Sequencer::ScopedObserver<PlaybackEngine, Core::Sequencer::Track>> (
            this, track.get());
}

void PlaybackEngine::updateSequence()
{
    if (kind != trackEngine || track == nullptr)
        return;

    // Builds a complete new sequence each time and hands it over. The published one is not edited,
    // because the render may be walking through it and `sounding` points at its events.
    auto fresh = std::make_unique<juce::MidiMessageSequence>();
    track->addToMidiSequence (*fresh, -1.0f, 0.0, -1.0);
    sequences.publish (std::move (fresh));
}

void PlaybackEngine::requestSequenceUpdate()
{
    // With an undo manager the rebuild waits for the end of the batch, when the edits to the track
    // are done. `this` is passed as the owner so that the destructor can cancel it.
    if (undoManager == nullptr)
    {
        updateSequence();
        return;
    }

    undoManager->deferToBatchEnd (this, Core::Sequencer::UndoManager::BatchStage::rendering,
                                  [this] { updateSequence(); });
}

void PlaybackEngine::queueMidi (const juce::MidiBuffer& midi)
{
    int expected = 0;

    // queuedBusy is 1 while one side uses the queue. A failed exchange writes the value it found
    // into `expected`, so that has to be set back to 0 before the next try. Waiting is acceptable
    // here because the audio thread tries only once and does not wait for this side.
    while (!queuedBusy.compare_exchange_weak (expected, 1))
    {
        expected = 0;
        juce::Thread::yield();
    }

    for (const auto metadata : midi)
        queued.addEvent (metadata.getMessage(), metadata.samplePosition);

    queuedBusy.store (0);
}

//==============================================================================
void PlaybackEngine::storeLiveState (const ActionContext& context)
{
    // While a stored state is being applied, the engine is a mixture of old and new values, and
    // storing it would overwrite the state just read.
    if (applyingState)
        return;

    properties.setIfChanged (liveStateKey, state.toBytes(), context);
}

void PlaybackEngine::applyState (const std::vector<unsigned char>& bytes)
{
    // During the engine's own store the bytes that come back describe what it already holds.
    if (notifying)
        return;

    const juce::ScopedValueSetter<bool> guard (applyingState, true);
    state.readFrom (bytes);

    // Copies, since each parameter change writes back into the state.
    const EngineState stored = state;
    // Set before the instrument is loaded, so that setInstrumentId() applies the stored power
    // switch and not the previous one.
    setParameter (poweredParameter, stored.powered ? 1.0f : 0.0f);

    // Comes before the sound parameters, so that their callbacks find the new sampler to hand the
    // values to.
    if (kind == trackEngine)
        setInstrumentId (stored.instrumentId);

    setParameter (volumeParameter, stored.volume.load());
    setParameter (panParameter, stored.pan.load());
    setParameter (soloParameter, stored.solo.load() ? 1.0f : 0.0f);
    setParameter (muteParameter, stored.mute.load() ? 1.0f : 0.0f);
    setParameter (attackParameter, stored.attack);
    setParameter (decayParameter, stored.decay);
    setParameter (sustainParameter, stored.sustain);
    setParameter (releaseParameter, stored.release);
    setParameter (cutoffParameter, stored.cutoff);
    setParameter (reverbParameter, stored.reverb);
    setParameter (delayParameter, stored.delay);

    for (int slot = 0; slot < numInserts; ++slot)
    {
        // The switch is set before the plug-in is loaded, since setInsertId() ends by applying it
        // to the slot.
        setParameter (makeInsertParameterId (0, slot), stored.insertPowered[(size_t) slot] ? 1.0f : 0.0f);
        setInsertId (stored.insertIds[(size_t) slot], slot);
    }

    reopenMidiOutput();
}

// Gathers what the plug-ins themselves report: the instrument under its own key and each insert
// under its slot number. With plug-ins in slots 0 and 2 the tree has the properties "0" and "2".
// restorePluginStates() reads the same layout.
std::vector<unsigned char> PlaybackEngine::makePluginTree()
{
    juce::ValueTree tree (pluginTreeType);

    if (instrumentIsPlugin && instrumentPlugin != nullptr)
        if (auto data = instrumentPlugin->getState(); data.getSize() > 0)
            tree.setProperty (instrumentStateKey, juce::var (std::move (data)), nullptr);

    for (int slot = 0; slot < numInserts; ++slot)
        if (auto& insert = inserts[(size_t) slot]; insert != nullptr && insert->getPlugin() != nullptr)
            tree.setProperty (juce::String (slot), juce::var (insert->getState()), nullptr);

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return bytesOf (stream);
}

void PlaybackEngine::restorePluginStates (const std::vector<unsigned char>& pluginTree)
{
    if (pluginTree.empty())
        return;

    const auto tree = Core::Data::UntrustedValueTree::read (pluginTree.data(), pluginTree.size(), "Plug-in states");

    // Data that cannot be read as the expected tree is left alone, and the plug-ins keep their
    // present settings.
    if (!tree.hasType (pluginTreeType))
        return;

    // A missing property holds no binary data and gives null here, so a plug-in without a saved
    // state is skipped. The plug-ins have to be loaded already, since a state for an empty slot is
    // dropped.
    if (const auto* data = tree.getProperty (instrumentStateKey).getBinaryData())
        if (instrumentIsPlugin && instrumentPlugin != nullptr && state.instrumentId.isNotEmpty())
            instrumentPlugin->setState (*data);

    for (int slot = 0; slot < numInserts; ++slot)
        if (const auto* data = tree.getProperty (juce::String (slot)).getBinaryData())
            if (auto& insert = inserts[(size_t) slot])
                insert->setState (*data);
}

SerializedData PlaybackEngine::serialize() const
{
    Core::Sequencer::Properties copy (undoManager);
    {
        const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
        properties.copyTo (copy, ActionContext::allClear());
        // The plug-in states are put only into the copy. They can be large, and in this way they
        // reach the document without staying in the live properties. The cast is needed because
        // makePluginTree() is not const.
        copy.set (largeStateKey, const_cast<PlaybackEngine*> (this)->makePluginTree(), ActionContext::allClear());
    }

    SerializedData document;
    document.set ("uid", uid);
    document.set ("properties", copy.serialize());
    return document;
}

// Works in two stages. This call reads the uid and the properties; the returned step, which the
// caller runs later, finds the track, loads the plug-ins and builds the sequence. Without a stored
// uid nothing is read and the returned function is empty, so it must be tested before it is
// called.
std::function<void()> PlaybackEngine::deserialize (const SerializedData& data)
{
    const juce::ScopedValueSetter<bool> guard (deserializing, true);

    const auto* storedUid = data.getOptional<unsigned int> ("uid");

    if (storedUid == nullptr)
        return {};

    uid = *storedUid;
    std::function<void()> propertySteps;

    if (const auto* stored = data.getOptional<SerializedData> ("properties"))
        propertySteps = properties.deserialize (*stored);

    // The engine may be destroyed before the returned step or the queued restore runs, and both
    // check this reference first.
    juce::WeakReference<PlaybackEngine> self (this);

    return [this, self, propertySteps]
    {
        if (self.get() == nullptr)
            return;

        // The guard above ended with the first stage, so the step sets its own. While it holds,
        // stored states arriving through onPropertyChanged() are ignored, to be applied once
        // below, and no plug-in editors open.
        const juce::ScopedValueSetter<bool> restoring (deserializing, true);

        if (propertySteps)
            propertySteps();

        // Read before the track and the state, because both depend on the kind. Without a stored
        // kind the present one is kept.
        kind = properties.get<int> (engineTypeKey, kind);

        if (kind == trackEngine)
        {
            if (auto arrangement = host.getMainArrangement())
                if (auto found = arrangement->getTrack (properties.get<unsigned int> (attachedTrackKey, 0u)))
                    attachTrack (std::move (found));
        }

        // Loads the instrument and the inserts, so it has to come before their own states are
        // restored.
        if (const auto* live = properties.getOptional<std::vector<unsigned char>> (liveStateKey))
            applyState (*live);

        if (const auto* large = properties.getOptional<std::vector<unsigned char>> (largeStateKey))
        {
            // Restored from a later message, once the plug-ins have been built. The bytes are
            // copied because the property may have changed or gone by then.
            juce::MessageManager::callAsync (
                [self, bytes = *large]
                {
                    if (auto* engine = self.get())
                        engine->restorePluginStates (bytes);
                });
        }

        updateSequence();
    };
}

void PlaybackEngine::onPropertyChanged (const Core::Sequencer::Properties&, const std::string& key,
                                        const std::any& value, const std::optional<std::any>&)
{
    // Handled before the check for loading, so that a channel read from a document also reaches
    // the audio thread.
    if (key == outputChannelKey)
    {
        if (const auto* channel = std::any_cast<int> (&value))
            outputChannel.store (*channel);

        return;
    }

    if (deserializing)
        return;

    // The cast gives null for a value of another type, which leaves properties such as the name or
    // the kind alone.
    if (const auto* bytes = std::any_cast<std::vector<unsigned char>> (&value))
    {
        if (key == liveStateKey)
            applyState (*bytes);
        else if (key == largeStateKey)
            restorePluginStates (*bytes);
    }
}

void PlaybackEngine::onPropertyRemoved (const Core::Sequencer::Properties&, const std::string& key, const std::any&)
{
    // Undoing the first channel choice: the render goes back to the default the getter reads.
    if (key == outputChannelKey)
        outputChannel.store (1);
}

//==============================================================================
// Audio thread.
void PlaybackEngine::prepareToPlay (double rate, int samples, int channels)
{
    sampleRate.store (rate);
    blockSize.store (samples);
    numChannels.store (channels);

    const juce::dsp::ProcessSpec spec {rate > 0.0 ? rate : 22000.0, (juce::uint32) std::max (samples, 1),
                                       (juce::uint32) std::max (channels, 1)};
    gain.prepare (spec);
    gain.setRampDurationSeconds (0.02);
    panner.prepare (spec);
    scratch.setSize (std::max (channels, 1), std::max (samples, 1));
    scratch.clear();

    // The block, the carry and the balancing swap their storage, so each holds a whole block. The
    // queue grows on the message thread and is only emptied here.
    for (auto* buffer : {&carry, &block, &pluginMidi, &midiOut, &balanceOut})
        buffer->ensureSize (midiBytesPerBlock (samples));

    // Keeps setInstrumentId() and setInsertId() from replacing an instrument or insert while it is
    // being prepared.
    const juce::SpinLock::ScopedLockType lock (instrumentLock);

    if (sampler != nullptr)
        sampler->prepare (rate, samples, channels);

    if (instrumentPlugin != nullptr && instrumentPlugin->getPlugin() != nullptr)
    {
        instrumentPlugin->getPlugin()->prepareToPlay (rate, samples);
        instrumentPlugin->getPlugin()->reset();
    }

    for (auto& insert : inserts)
        if (insert != nullptr && insert->getPlugin() != nullptr)
            insert->getPlugin()->prepareToPlay (rate, samples);
}

void PlaybackEngine::setPosition (const juce::AudioPlayHead::PositionInfo& info,
                                  const Transport::BlockPosition& position) noexcept
{
    // These are plain members and not atomics, so they have to be set on the thread that renders,
    // before the block they describe.
    positionInfo = info;
    blockPosition = position;
}

// Positions count from the start of the next rendered block. An event beyond its end is not lost:
// renderBlock() carries it over to the following block.
void PlaybackEngine::addBlockMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
        block.addEvent (metadata.getMessage(), metadata.samplePosition);
}

void PlaybackEngine::setSequenceSuppressed (bool suppressed) noexcept
{
    // Switching in either direction lets all notes go. Without that, notes begun by the sequence
    // would hang once it is no longer scheduled.
    sequenceSuppressed.store (suppressed);
    requestAllNotesOff();
}

void PlaybackEngine::addNoteOff (int note, int samplePosition) noexcept
{
    // `sounding` knows a note by its number alone, so its note-off goes out on channel 1.
    block.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 127), samplePosition);
}

void PlaybackEngine::handleAllNotesOff() noexcept
{
    // Reading and clearing are one step, so a request made by another thread just afterwards is
    // kept for the next call.
    if (!allNotesOffRequested.exchange (false))
        return;

    bool added = false;

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 12; note < 128; ++note)
        {
            const int sent = sentCount[channel - 1][note];
            // As many note-offs are added as note-ons were passed on. After two note-ons and one
            // held-back note-off for the same note, held is 1 and sent is 2: two note-offs are
            // added, the first makes balanceNote() send both, and the second finds nothing held.
            // The counts are brought down there and not here.
            const int n = sent != 0 ? sent : heldCount[channel - 1][note];

            for (int i = 0; i < n; ++i)
                block.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 127), 0);

            added = added || n > 0;
        }

    // No counted note is held, so the only notes left to let go are those in `sounding`.
    if (!added)
    {
        std::fill (&heldCount[0][0], &heldCount[0][0] + 16 * 128, 0);
        std::fill (&sentCount[0][0], &sentCount[0][0] + 16 * 128, 0);

        // Each sounding note is counted once for its note-off, so that the balancing passes it and still
        // counts the notes this block starts.
        for (int note = 0; note < 128; ++note)
            if (sounding[(size_t) note].active)
            {
                if (isCountedNote (1, note))
                    heldCount[0][note] = sentCount[0][note] = 1;
                addNoteOff (note, 0);
            }
    }

    sounding.fill ({});
}

void PlaybackEngine::takeNewSequence() noexcept
{
    if (const auto* next = sequences.take (sequence))
    {
        // The new sequence replaces the old one at once, while the entries in `sounding` still
        // point into the old one until the loop below has dealt with them.
        sequence = next;
        sequenceChanged = true;
    }

    if (!sequenceChanged)
        return;

    sequenceChanged = false;
    const double p = positionInfo.getPpqPosition().orFallback (0.0) * ticksPerQuarter;
    std::array<const juce::MidiMessageSequence::MidiEventHolder*, 128> keep {};

    if (sequence != nullptr)
        for (const auto* holder : *sequence)
        {
            // The sequence is in time order, so nothing after this event can have started yet.
            if (holder->message.getTimeStamp() > p)
                break;

            const auto& message = holder->message;

            // Finds the notes that cover the present position. At tick 100 a note from 60 to 140
            // is kept, while one from 60 to 100 is not, since its end is not later than 100.
            if (message.isNoteOn()
                && (holder->noteOffObject == nullptr || holder->noteOffObject->message.getTimeStamp() > p))
                keep[(size_t) message.getNoteNumber()] = holder;
        }

    for (int note = 0; note < 128; ++note)
    {
        auto& entry = sounding[(size_t) note];

        if (!entry.active)
            continue;

        if (keep[(size_t) note] != nullptr)
        {
            // The note goes on sounding without a new start, but its entry must point into the new
            // sequence to find the right note-off.
            entry.event = keep[(size_t) note];
        }
        else
        {
            addNoteOff (note, 0);
            entry = {};
        }
    }
}

void PlaybackEngine::trackLiveNotes (const juce::MidiBuffer& input) noexcept
{
    // The incoming buffer is searched only for an all-notes-off here; its events join the block
    // after scheduling.
    for (const auto metadata : input)
        if (metadata.getMessage().isAllNotesOff())
            requestAllNotesOff();

    for (const auto metadata : block)
    {
        const auto message = metadata.getMessage();

        // A null event marks a note that was played live. releaseNotesNotCovering() and the loop
        // end pass over such notes, which then last until their own note-off.
        if (message.isNoteOn())
            sounding[(size_t) message.getNoteNumber()] = {true, nullptr};
        else if (message.isNoteOff())
            sounding[(size_t) message.getNoteNumber()] = {};
        else if (message.isAllNotesOff())
            requestAllNotesOff();
    }
}

void PlaybackEngine::releaseNotesNotCovering (double tick, int samplePosition) noexcept
{
    for (int note = 0; note < 128; ++note)
    {
        auto& entry = sounding[(size_t) note];

        if (!entry.active || entry.event == nullptr)
            continue;

        const auto* off = entry.event->noteOffObject;
        // Both comparisons are strict, which leaves the borders to windowPass(). At tick 480 a
        // note from 240 to 480 stays here, and windowPass(), which begins at 480, sends its
        // note-off; releasing it here as well would send two.
        const bool startsLater = entry.event->message.getTimeStamp() > tick;
        const bool endedBefore = off != nullptr && off->message.getTimeStamp() < tick;

        if (startsLater || endedBefore)
        {
            addNoteOff (note, samplePosition);
            entry = {};
        }
    }
}

// Adds the events with times from `from` up to but not including `to`, so two passes that meet at
// a tick do not play it twice. With 0.04 ticks per sample, an event 10 ticks after `from` lands on
// sample 250. `sampleShift` is given in ticks and moves the whole pass later within the block.
void PlaybackEngine::windowPass (double from, double to, double sampleShift, double ticksPerSample,
                                 int numSamples) noexcept
{
    if (sequence == nullptr)
        return;

    const auto begin = sequence->begin(), end = sequence->end();
    auto it = std::lower_bound (begin, end, from,
                                [] (const auto* holder, double time) { return holder->message.getTimeStamp() < time; });

    while (it != end && (*it)->message.getTimeStamp() < to)
    {
        const double time = (*it)->message.getTimeStamp();
        auto last = it;

        // Events at the same tick are taken as a group and gone through twice, note-offs first.
        // Otherwise a note that ends where the next one of the same pitch begins would cut off the
        // new one.
        while (last != end && (*last)->message.getTimeStamp() == time)
            ++last;

        // Rounding can reach the block's length, as 511.7 becomes 512 in a block of 512 samples,
        // so the position is held at the last sample.
        const int position =
            juce::jlimit (0, numSamples - 1, (int) std::lround ((time + sampleShift - from) / ticksPerSample));

        for (auto event = it; event != last; ++event)
        {
            const auto& message = (*event)->message;

            if (message.isNoteOff())
            {
                block.addEvent (message, position);
                sounding[(size_t) message.getNoteNumber()] = {};
            }
        }

        for (auto event = it; event != last; ++event)
        {
            const auto& message = (*event)->message;

            if (message.isNoteOn())
            {
                block.addEvent (message, position);
                auto& entry = sounding[(size_t) message.getNoteNumber()];

                // A note already sounding keeps the event it started with, even if a second one of
                // the same pitch overlaps it.
                if (!entry.active)
                    entry = {true, *event};
            }
        }

        it = last;
    }
}

void PlaybackEngine::schedule (int numSamples) noexcept
{
    if (!positionInfo.getIsPlaying())
    {
        // Asks for the release once, at the change from playing to stopped. renderBlock() acts on
        // it after scheduling, so the notes end in this same block.
        if (wasPlaying)
        {
            wasPlaying = false;
            requestAllNotesOff();
        }

        return;
    }

    wasPlaying = true;

    if (!blockPosition.isValid (numSamples))
        return;

    const double g = blockPosition.startPpq * ticksPerQuarter;
    const double l = blockPosition.ppqPerSample * ticksPerQuarter;
    const auto& jump = blockPosition.jump;
    // In a loop the block has two parts: from its start to the loop's end, and from the loop's
    // start to the block's end. Other jumps are treated as a single part.
    const bool wraps =
        jump.has_value()
        && (jump->kind == Transport::PositionJump::hostLoop || jump->kind == Transport::PositionJump::internalLoop);
    double f = 0.0;

    if (wraps)
    {
        f = jump->fromPpq * ticksPerQuarter;
    }
    else
    {
        // The position runs backwards without a loop to explain it, so there is no stretch to
        // play.
        if (blockPosition.endPpq < blockPosition.startPpq)
            return;

        f = blockPosition.endPpq * ticksPerQuarter;
    }

    // Notes that do not sound at the block's start are let go; after a relocation at the jump.
    releaseNotesNotCovering (g, jump.has_value() && !wraps ? jump->sampleOffset : 0);

    // Written as a negation so that a NaN is turned away too; windowPass() divides by this value.
    if (!(l > 0.0) || !std::isfinite (l))
        return;

    windowPass (g, f, 0.0, l, numSamples);

    if (wraps)
    {
        for (int note = 0; note < 128; ++note)
        {
            auto& entry = sounding[(size_t) note];

            if (!entry.active || entry.event == nullptr)
                continue;

            const auto* off = entry.event->noteOffObject;

            // The first pass stops before the loop's end, so a note-off exactly there was not
            // sent. This is why equality counts: such notes and longer ones are let go at the
            // jump, because the position never gets to their end.
            if (off == nullptr || off->message.getTimeStamp() >= f)
            {
                addNoteOff (note, jump->sampleOffset);
                entry = {};
            }
        }

        const double loopStart = jump->toPpq * ticksPerQuarter;
        // The shift puts the loop's start on the jump's sample. If the jump is at sample 250 with
        // 0.04 ticks per sample, the shift is 10 ticks, and an event on the loop's start gives (0
        // + 10) / 0.04 = 250.
        windowPass (loopStart, blockPosition.endPpq * ticksPerQuarter, jump->sampleOffset * l, l, numSamples);
    }
}

// Passes every note-on but holds note-offs back until the last overlapping note of that pitch is
// let go, then sends one for each note-on. With two note-ons for note 60, the first note-off only
// lowers held to 1; the second brings it to 0 and is sent twice. A counted note-off with nothing
// held is dropped, and everything else passes unchanged. JUCE treats a note-on with velocity 0 as
// a note-off here.
void PlaybackEngine::balanceNote (const juce::MidiMessage& message, int samplePosition) noexcept
{
    const int channel = message.getChannel(), note = message.getNoteNumber();

    if (message.isNoteOn() && isCountedNote (channel, note))
    {
        ++heldCount[channel - 1][note];
        ++sentCount[channel - 1][note];
        balanceOut.addEvent (message, samplePosition);
    }
    else if (message.isNoteOff() && isCountedNote (channel, note))
    {
        auto& held = heldCount[channel - 1][note];
        auto& sent = sentCount[channel - 1][note];
        const int before = held;

        if (held > 0)
            --held;

        if (before == 1)
        {
            for (int i = 0; i < sent; ++i)
                balanceOut.addEvent (message, samplePosition);

            sent = 0;
        }
    }
    else
    {
        balanceOut.addEvent (message, samplePosition);
    }
}

void PlaybackEngine::balanceNotes() noexcept
{
    // The buffer keeps its events in time order; at one sample the note-offs go first, the rest
    // keep their order.
    balanceOut.clear();
    auto it = block.begin();

    while (it != block.end())
    {
        const int position = (*it).samplePosition;
        auto groupEnd = it;

        // Both loops below go through the same group, so its end is found before either begins.
        while (groupEnd != block.end() && (*groupEnd).samplePosition == position)
            ++groupEnd;

        for (auto event = it; event != groupEnd; ++event)
            if (const auto message = (*event).getMessage(); message.isNoteOff())
                balanceNote (message, position);

        for (auto event = it; event != groupEnd; ++event)
            if (const auto message = (*event).getMessage(); !message.isNoteOff())
                balanceNote (message, position);

        it = groupEnd;
    }

    // Exchanges the storage instead of copying, which allocates nothing on the audio thread. The
    // old contents are cleared at the next call.
    block.swapWith (balanceOut);
}

void PlaybackEngine::updateGain() noexcept
{
    const bool soloedElsewhere = soloCheck != nullptr && soloCheck (uid);
    // Mute wins over everything. Otherwise the engine is heard if it is soloed itself, if no other
    // one is, or if it is the master, which a solo on a track must not silence.
    const bool isAudibleNow = !state.mute.load() && (state.solo.load() || !soloedElsewhere || kind == masterEngine);
    const float volume = state.volume.load();
    // -6 dB gives a factor of about 0.5, and -100 dB or less counts as zero. The gain then moves
    // to the new value over its ramp.
    gain.setGainLinear (isAudibleNow && volume > -100.0f ? juce::Decibels::decibelsToGain (volume, -100.0f) : 0.0f);
    audible.store (isAudibleNow);

    // The panner is only told about a real change; it takes -1 to 1, so -50 percent becomes -0.5.
    if (const float pan = state.pan.load(); pan != appliedPan)
    {
        appliedPan = pan;
        panner.setPan (pan / 100.0f);
    }
}

void PlaybackEngine::renderInstrument() noexcept
{
    // The audio thread must not wait for the message thread. If an instrument is being swapped at
    // this moment, the scratch buffer stays silent for the block, but gain and pan are still
    // brought up to date.
    const juce::SpinLock::ScopedTryLockType lock (instrumentLock);

    updateGain();

    if (!lock.isLocked())
        return;

    if (instrumentIsPlugin && instrumentPlugin != nullptr)
    {
        instrumentPlugin->setPlayHeadPosition (positionInfo);
        // The plug-in works on a copy, so what it does to the buffer does not reach the inserts or
        // the MIDI output, which use `block`.
        pluginMidi.clear();
        pluginMidi.addEvents (block, 0, -1, 0);
        instrumentPlugin->process (scratch, pluginMidi);
    }
    else if (sampler != nullptr)
    {
        sampler->updateTempo (std::optional<juce::AudioPlayHead::PositionInfo> (positionInfo));
        sampler->render (scratch, block);
    }

    // The inserts work in place one after another, so the slot order is the order of the effects.
    for (auto& insert : inserts)
        if (insert != nullptr)
        {
            insert->setPlayHeadPosition (positionInfo);
            insert->process (scratch, block);
        }
}

void PlaybackEngine::beginMidiOutput() noexcept
{
    midiOut.clear();
    // Read once for each block. writeMidiOutput() uses lastOutputChannel, so a change made during
    // the render waits for the next block and the note-offs for the old channel are not missed.
    const int channel = outputChannel.load();

    // The notes sounding when the block starts were sent on the old channel.
    if (channel != lastOutputChannel)
    {
        if (lastOutputChannel > 0)
            for (int note = 0; note < 128; ++note)
                if (sounding[(size_t) note].active)
                    midiOut.addEvent (juce::MidiMessage::noteOff (lastOutputChannel, note, (juce::uint8) 0), 0);

        lastOutputChannel = channel;
    }
}

void PlaybackEngine::writeMidiOutput (int numSamples) noexcept
{
    const int channel = lastOutputChannel;

    if (channel > 0)
        for (const auto metadata : block)
        {
            if (metadata.samplePosition >= numSamples)
                continue;

            auto message = metadata.getMessage();

            // System messages have no channel and report 0, so they go out as they are.
            if (message.getChannel() > 0)
                message.setChannel (juce::jlimit (1, 16, channel));

            midiOut.addEvent (message, metadata.samplePosition);
        }
}

void PlaybackEngine::renderBlock (juce::AudioBuffer<float>& hostBuffer, const juce::MidiBuffer& input) noexcept
{
    if (sampleRate.load() <= 0.0)
        return;

    const int numSamples = hostBuffer.getNumSamples();
    // The last argument lets the buffer keep its memory when the new size fits, so a block no
    // larger than the prepared one allocates nothing.
    scratch.setSize (hostBuffer.getNumChannels(), numSamples, false, true, true);
    scratch.clear();
    // Comes before the first release of notes, because it needs `sounding` as it was at the end of
    // the last block.
    beginMidiOutput();
    handleAllNotesOff();

    int expected = 0;
    // Tries once and does not wait. If the message thread is adding to the queue just now, the
    // queued events stay there for the next block.
    const bool queuedTaken = queuedBusy.compare_exchange_strong (expected, 1);

    if (queuedTaken)
    {
        for (const auto metadata : queued)
            block.addEvent (metadata.getMessage(), metadata.samplePosition);

        queued.clear();
        queuedBusy.store (0);
    }

    if (!sequenceSuppressed.load())
    {
        takeNewSequence();
        // Runs after the queue was merged and before the sequence is scheduled, so what it finds
        // in the block are live notes and not scheduled ones.
        trackLiveNotes (input);
        // A release asked for by live input is carried out before scheduling, so that it does not
        // end notes the sequence starts in this block.
        handleAllNotesOff();
        schedule (numSamples);
    }

    // Catches the request that schedule() makes on a stop, and with the sequence suppressed any
    // request made since the first call.
    handleAllNotesOff();

    for (const auto metadata : input)
        if (metadata.samplePosition >= 0 && metadata.samplePosition < numSamples)
            block.addEvent (metadata.getMessage(), metadata.samplePosition);

    carry.clear();

    if (!block.isEmpty() && block.getLastEventTime() >= numSamples)
    {
        // Moves later events to the next block with positions counted from its start: with 512
        // samples, an event at 700 comes at 188.
        for (const auto metadata : block)
            if (metadata.samplePosition >= numSamples)
                carry.addEvent (metadata.getMessage(), metadata.samplePosition - numSamples);

        // The length is reduced by the start, because start plus length would otherwise overflow
        // an int.
        block.clear (numSamples, std::numeric_limits<int>::max() - numSamples);
    }

    // Has to wait until events from all sources are in the block, or some notes would go
    // uncounted.
    balanceNotes();
    renderInstrument();

    juce::dsp::AudioBlock<float> audio (scratch);
    juce::dsp::ProcessContextReplacing<float> context (audio);
    gain.process (context);

    // The panner needs a stereo signal, so other channel counts get only the gain.
    if (scratch.getNumChannels() == 2)
        panner.process (context);

    for (int c = 0; c < std::min (2, hostBuffer.getNumChannels()); ++c)
    {
        // Measured after gain and pan, so the meter shows what is heard. The sound is added to the
        // host's buffer and not copied over it, which lets several engines share one buffer.
        levels[(size_t) c].store (scratch.getMagnitude (c, 0, numSamples));
        hostBuffer.addFrom (c, 0, scratch, c, 0, numSamples);
    }

    writeMidiOutput (numSamples);

    block.clear();
    // The carried events become the start of the next block, and addBlockMidi() adds to them
    // before the next render.
    block.swapWith (carry);
}

// Works directly on the host's buffer, which already holds the mix, so it has neither an
// instrument nor a scratch buffer.
void PlaybackEngine::renderBus (juce::AudioBuffer<float>& hostBuffer) noexcept
{
    {
        // If the lock is taken, the mix passes without its inserts for this block instead of
        // falling silent. Gain, pan and the levels do not need the lock and follow in either case.
        const juce::SpinLock::ScopedTryLockType lock (instrumentLock);
        updateGain();

        if (lock.isLocked())
            for (auto& insert : inserts)
                if (insert != nullptr)
                {
                    insert->setPlayHeadPosition (positionInfo);
                    insert->process (hostBuffer, block);
                }
    }

    juce::dsp::AudioBlock<float> audio (hostBuffer);
    juce::dsp::ProcessContextReplacing<float> context (audio);
    gain.process (context);

    if (hostBuffer.getNumChannels() == 2)
        panner.process (context);

    for (int c = 0; c < std::min (2, hostBuffer.getNumChannels()); ++c)
        levels[(size_t) c].store (hostBuffer.getMagnitude (c, 0, hostBuffer.getNumSamples()));
}

} // namespace Quorel::Playback
