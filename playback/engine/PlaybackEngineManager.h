#pragma once

#include "playback/Transport.h"
#include "playback/engine/PlaybackEngine.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Quorel::Playback
{

class MidiOutputDevice;
class PlaybackHost;

/** Owns one PlaybackEngine per track of the main arrangement plus a master engine, renders and
    mixes them once per audio block, and routes their MIDI to the host or to system MIDI outputs.

    Engines are made, prepared and destroyed on the message thread outside the lock, and so are the
    list's nodes: under it the message thread only links a node in or out, or swaps the list. The
    audio thread only tries the lock and holds it for the whole of processBlock, so an engine taken
    out of the list is never rendered again; a block that finds it taken renders without the engines.
*/
class PlaybackEngineManager : public Core::Sequencer::Arrangement::Observer, public Core::Sequencer::Serializable
{
public:
    /** Without buildSequences the engines of the arrangement's current tracks start with no sequence:
        for a manager whose engines a restore replaces at once (or updateAllSequences builds later). */
    PlaybackEngineManager (PlaybackHost& host, Core::Sequencer::UndoManager* undoManager,
                           std::shared_ptr<Core::Sequencer::Arrangement> mainArrangement, bool buildSequences = true);
    ~PlaybackEngineManager() override;

    //==============================================================================
    // Message thread.
    void onTrackAdded (Core::Sequencer::Arrangement&, unsigned int trackUid) override;
    void onTrackDeleted (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Track> track) override;

    /** While set, the master track's engine plays no sequence (live MIDI still sounds through it);
        the flag is kept and given to a master-track engine made or restored later. */
    void setMasterTrackSequenceSuppressed (bool suppressed);
    bool isMasterTrackSequenceSuppressed() const noexcept { return masterTrackSequenceSuppressed; }
    void updateAllSequences();
    PlaybackEngine* getEngine (unsigned int engineUid) const;
    std::vector<PlaybackEngine*> getBusEngines() const;
    const juce::Array<juce::MidiDeviceInfo>& getAvailableMidiOutputs() const noexcept { return midiOutputs; }
    std::shared_ptr<MidiOutputDevice> getOrOpenMidiOutputDevice (const juce::String& identifier);
    void copyInstrument (unsigned int sourceUid, unsigned int targetUid);
    void moveInsert (int sourceSlot, unsigned int sourceUid, int targetSlot, unsigned int targetUid, bool copy);
    PlaybackEngine::SoloCheck getSoloCheckFunction();
    int getMasterTrackEngineUid() const noexcept { return masterTrackEngineUid.load(); }
    size_t getNumEngines() const;

    /** Guards the engine list; the message thread holds it only to link, unlink or swap, the
        audio thread only tries it. */
    juce::SpinLock& getEngineListLock() const noexcept { return lock; }

    Core::Sequencer::SerializedData serialize() const override;
    /** The link step replaces every engine by the stored ones; an entry without "uid" is skipped
        and reported by restoreFailed. */
    std::function<void()> deserialize (const Core::Sequencer::SerializedData& data) override;
    bool restoreFailed() const noexcept { return lastRestoreFailed; }

    //==============================================================================
    // Any thread.
    PlaybackEngine* getEngineForTrack (unsigned int trackUid) const;
    unsigned int getArmedTrackUid() const noexcept { return armedTrackUid.load(); }
    void setArmedTrackUid (unsigned int trackUid);

    //==============================================================================
    // Audio thread.
    void prepareToPlay (double sampleRate, int blockSize, int numChannels);
    void setPlaybackPosition (const juce::AudioPlayHead::PositionInfo& info,
                              const Transport::BlockPosition& block) noexcept;
    void forwardLiveMidiToTrack (unsigned int trackUid, const juce::MidiBuffer& midi) noexcept;
    /** Asks the track's engine, when it exists, for an all-notes-off; looked up under the lock. */
    void requestAllNotesOffForTrack (unsigned int trackUid) noexcept;
    /** Every engine lets go of its sounding notes at its next block (any thread; a request that
        finds the list busy is kept for the next block that gets it). */
    void requestAllNotesOff() noexcept;
    void processBlock (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& midi) noexcept;
    const juce::MidiBuffer& getMidiOutputBuffer() const noexcept { return output; }

private:
    using EngineMap = std::map<unsigned int, std::unique_ptr<PlaybackEngine>>;

    std::unique_ptr<PlaybackEngine> makeTrackEngine (unsigned int uid, std::shared_ptr<Core::Sequencer::Track> track);
    void insertEngine (std::unique_ptr<PlaybackEngine> engine);
    PlaybackEngine* findTrackEngine (unsigned int trackUid) const;
    void renderEngine (PlaybackEngine& engine, juce::AudioBuffer<float>& audio, const juce::MidiBuffer& midi) noexcept;
    void updateMasterTrackEngineUid();

    PlaybackHost& host;
    Core::Sequencer::UndoManager* undoManager;
    std::atomic<double> sampleRate {22000.0};
    std::atomic<int> blockSize {512};
    std::atomic<int> numChannels {2};
    juce::MidiBuffer filteredInput;
    juce::Array<juce::MidiDeviceInfo> midiOutputs;
    // Message thread only; the audio thread reaches a device through the engines that hold it.
    std::unordered_map<juce::String, std::weak_ptr<MidiOutputDevice>> devices;
    juce::uint64 blockCount = 0;
    unsigned int nextUid = 1;
    mutable juce::SpinLock lock;
    EngineMap engines;
    std::atomic<int> masterTrackEngineUid {0};
    juce::AudioPlayHead::PositionInfo positionInfo;
    Transport::BlockPosition blockPosition;
    juce::MidiBuffer output;
    std::atomic<unsigned int> armedTrackUid {0};
    // An all-notes-off asked for while the list was taken, sent by the next block that gets it.
    std::atomic<unsigned int> deferredNotesOffTrackUid {0};
    std::atomic<bool> deferredNotesOffForAll {false};
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement;
    std::unique_ptr<Core::Sequencer::ScopedObserver<PlaybackEngineManager, Core::Sequencer::Arrangement>>
        arrangementObserver;
    bool lastRestoreFailed = false;
    bool masterTrackSequenceSuppressed = false;
    bool buildingSequences = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlaybackEngineManager)
    JUCE_DECLARE_NON_COPYABLE (PlaybackEngineManager)
};

} // namespace Quorel::Playback
