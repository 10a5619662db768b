/*
 * Keeps a map of engines in step with an arrangement's tracks and renders them block by block. New
 * engines are built and prepared first and then linked by insertEngine under the spin lock;
 * removed ones are unlinked under it and destroyed after. For a block, setPlaybackPosition stores
 * the position, then processBlock runs track, bus and master engines over one shared audio buffer,
 * while their MIDI gathers in output or in a device's buffer that is sent at the end. Notes-off
 * requests that meet a taken lock wait in atomics. A restore swaps the whole map out and rebuilds
 * it from stored entries.
 */
#include "playback/engine/PlaybackEngineManager.h"

#include "playback/engine/MidiOutputDevice.h"
#include "playback/engine/PlaybackHost.h"
#include "playback/hosting/PluginInstance.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/content/UntrustedValueTree.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Quorel::Playback
{

using Core::Sequencer::SerializedData;

namespace
{
// 1 << 20 is 1,048,576 bytes, reserved by the constructor for both MIDI buffers; clearing a
// juce::MidiBuffer keeps its storage, so adding events during a block needs no allocation until
// that much is used.
constexpr int reservedMidiBytes = 1 << 20;
constexpr const char* enginesKey = "engines";

/** The hosted instrument's state as the engine last stored it: "ext_inst_state" of its
    "large_state" plug-in tree, or an empty block. */
juce::MemoryBlock storedInstrumentState (PlaybackEngine& engine)
{
    const auto* bytes = engine.getProperties().getOptional<std::vector<unsigned char>> ("large_state");

    if (bytes == nullptr || bytes->empty())
        return {};

    const auto tree = Core::Data::UntrustedValueTree::read (bytes->data(), bytes->size(), "Instrument state");

    // A missing property, or one that is not binary, gives a null pointer here and so an empty
    // block. The data is copied out because the tree that owns it ends with this function.
    if (const auto* data = tree.getProperty ("ext_inst_state").getBinaryData())
        return *data;

    return {};
}
} // namespace

PlaybackEngineManager::PlaybackEngineManager (PlaybackHost& services, Core::Sequencer::UndoManager* undo,
                                              std::shared_ptr<Core::Sequencer::Arrangement> mainArrangement,
                                              bool buildSequences) :
    host (services),
    undoManager (undo), arrangement (std::move (mainArrangement))
{
    filteredInput.ensureSize (reservedMidiBytes);

    if (arrangement != nullptr)
        arrangementObserver =
            std::make_unique<Core::Sequencer::ScopedObserver<PlaybackEngineManager, Core::Sequencer::Arrangement>> (
                this, arrangement.get());

    // Stays in force to the end of the constructor, so it also covers the track engines made in
    // the loop below.
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    // The master engine comes first and takes uid 1, so onTrackAdded finds it when it sets a
    // track's output bus. Counting from 1 also leaves 0 free to mean "no engine" in
    // masterTrackEngineUid.
    insertEngine (std::make_unique<PlaybackEngine> (*this, host, nextUid++, PlaybackEngine::masterEngine, nullptr,
                                                    getSoloCheckFunction(), undoManager));

    if (arrangement != nullptr)
    {
        // onTrackAdded reads this flag. It holds the caller's choice for the existing tracks only
        // and is set back to true below, so tracks added later get their sequence at once.
        buildingSequences = buildSequences;

        for (const auto& track : arrangement->getTracks())
            onTrackAdded (*arrangement, track->getUid());

        buildingSequences = true;
    }

    output.ensureSize (reservedMidiBytes);
    // Read once; getAvailableMidiOutputs returns this list for the manager's whole life.
    midiOutputs = juce::MidiOutput::getAvailableDevices();
}

PlaybackEngineManager::~PlaybackEngineManager()
{
    // Weak references turn null before anything is torn down, and the observer goes next, so no
    // track callback can reach a map that is being emptied.
    masterReference.clear();
    arrangementObserver.reset();
    // Declared outside the locked scope, so the engines are destroyed after the lock is released
    // but while the manager's other members still exist.
    EngineMap removed;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        removed.swap (engines);
    }
}

std::unique_ptr<PlaybackEngine> PlaybackEngineManager::makeTrackEngine (unsigned int uid,
                                                                        std::shared_ptr<Core::Sequencer::Track> track)
{
    auto engine = std::make_unique<PlaybackEngine> (*this, host, uid, PlaybackEngine::trackEngine, std::move (track),
                                                    getSoloCheckFunction(), undoManager);
    // prepareToPlay reaches only engines already in the map, so a new one is prepared here from
    // the stored values. Before the first prepareToPlay these are the defaults: 22000 Hz, 512
    // samples, 2 channels.
    engine->prepareToPlay (sampleRate.load(), blockSize.load(), numChannels.load());
    return engine;
}

void PlaybackEngineManager::insertEngine (std::unique_ptr<PlaybackEngine> engine)
{
    // The map node is made here, so the lock only links it in; a repeated uid leaves the node in
    // single, destroyed outside the lock.
    EngineMap single;
    // std::move is only a cast, so getUid still runs on a live engine; the pointer changes hands
    // inside emplace.
    single.emplace (engine->getUid(), std::move (engine));

    const juce::SpinLock::ScopedLockType sl (lock);
    engines.merge (single);
}

void PlaybackEngineManager::onTrackAdded (Core::Sequencer::Arrangement& owner, unsigned int trackUid)
{
    auto track = owner.getTrack (trackUid);
    const auto uid = nextUid++;
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    auto engine = makeTrackEngine (uid, track);

    // Routes the new track to the master engine by that engine's uid, which need not be 1 after a
    // restore.
    for (const auto& [otherUid, other] : engines)
        if (other->getKind() == PlaybackEngine::masterEngine)
        {
            engine->getProperties().set ("outputBus", otherUid, Core::Sequencer::ActionContext::allClear());
            break;
        }

    if (track != nullptr && owner.getMasterTrack() == track)
    {
        // renderEngine compares against this uid to choose the one engine that hears the full MIDI
        // input.
        masterTrackEngineUid.store ((int) uid);

        // Covers a suppression that was set before this engine existed.
        if (masterTrackSequenceSuppressed)
            engine->setSequenceSuppressed (true);
    }

    // Done before the engine is linked, so the first block that renders it can already play the
    // track.
    if (buildingSequences)
        engine->updateSequence();

    insertEngine (std::move (engine));
}

void PlaybackEngineManager::onTrackDeleted (Core::Sequencer::Arrangement&,
                                            std::shared_ptr<Core::Sequencer::Track> track)
{
    if (track == nullptr)
        return;

    // The node is unlinked under the lock and freed, with its engine, after it.
    EngineMap::node_type removed;
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        // The kind test keeps bus and master engines from matching by uid. The loop must end after
        // extract, since the iterator then no longer belongs to the map.
        for (auto it = engines.begin(); it != engines.end(); ++it)
            if (it->second->getKind() == PlaybackEngine::trackEngine
                && it->second->getAttachedTrackUid() == track->getUid())
            {
                removed = engines.extract (it);
                break;
            }
    }
}

// Takes no lock itself: juce::SpinLock is not re-entrant, and several callers already hold it.
// Others must be on the message thread, which is the one that changes the map.
PlaybackEngine* PlaybackEngineManager::findTrackEngine (unsigned int trackUid) const
{
    for (const auto& [uid, engine] : engines)
        if (engine->getKind() == PlaybackEngine::trackEngine && engine->getAttachedTrackUid() == trackUid)
            return engine.get();

    return nullptr;
}

PlaybackEngine* PlaybackEngineManager::getEngineForTrack (unsigned int trackUid) const
{
    // The lock covers the lookup, not the use of the result: the pointer is valid until the track
    // is deleted or a restore replaces the engines.
    const juce::SpinLock::ScopedLockType sl (lock);
    return findTrackEngine (trackUid);
}

// Looks up by engine uid, not track uid, and without the lock, so it belongs to the message
// thread. An unknown uid gives nullptr.
PlaybackEngine* PlaybackEngineManager::getEngine (unsigned int engineUid) const
{
    auto it = engines.find (engineUid);
    return it != engines.end() ? it->second.get() : nullptr;
}

size_t PlaybackEngineManager::getNumEngines() const { return engines.size(); }

std::vector<PlaybackEngine*> PlaybackEngineManager::getBusEngines() const
{
    std::vector<PlaybackEngine*> result;

    // The master engine is included, as it is not a track engine either. The result is in
    // ascending uid order.
    for (const auto& [uid, engine] : engines)
        if (engine->getKind() != PlaybackEngine::trackEngine)
            result.push_back (engine.get());

    return result;
}

void PlaybackEngineManager::setArmedTrackUid (unsigned int trackUid)
{
    // Exchanging in one step means that of two concurrent callers only one sees a given old uid.
    // Going from track 3 to 5 releases the notes of 3; going from 0 (none armed) to 5, or from 5
    // to 5, releases nothing.
    const auto old = armedTrackUid.exchange (trackUid);

    if (old == trackUid || old == 0)
        return;

    // Held over both lookup and request, so the engine cannot be unlinked and destroyed in
    // between.
    const juce::SpinLock::ScopedLockType sl (lock);

    if (auto* engine = findTrackEngine (old))
        engine->requestAllNotesOff();
}

void PlaybackEngineManager::setMasterTrackSequenceSuppressed (bool suppressed)
{
    // Stored first, so the flag survives when there is no master-track engine yet and the lookup
    // below finds nothing.
    masterTrackSequenceSuppressed = suppressed;

    if (auto* engine = getEngine ((unsigned int) masterTrackEngineUid.load()))
        engine->setSequenceSuppressed (suppressed);
}

void PlaybackEngineManager::updateAllSequences()
{
    for (const auto& [uid, engine] : engines)
        engine->updateSequence();
}

PlaybackEngine::SoloCheck PlaybackEngineManager::getSoloCheckFunction()
{
    // The engines render under the manager's lock, so the map cannot change during a check.
    return [this] (unsigned int engineUid)
    {
        for (const auto& [uid, engine] : engines)
            if (uid != engineUid && engine->getKind() != PlaybackEngine::masterEngine && engine->isSoloed())
                return true;

        return false;
    };
}

std::shared_ptr<MidiOutputDevice> PlaybackEngineManager::getOrOpenMidiOutputDevice (const juce::String& identifier)
{
    // Engines that name the same port share one device. The map holds weak pointers, so a device
    // lives as long as its users; an unknown identifier or an expired entry both give null here
    // and lead to a fresh open.
    if (auto existing = devices[identifier].lock())
        return existing;

    auto opened = std::make_shared<MidiOutputDevice> (host.openMidiOutput (identifier));
    devices[identifier] = opened;
    return opened;
}

void PlaybackEngineManager::copyInstrument (unsigned int sourceUid, unsigned int targetUid)
{
    auto* source = getEngine (sourceUid);
    auto* target = getEngine (targetUid);

    if (sourceUid == targetUid || source == nullptr || target == nullptr)
        return;

    // The stored identifier, not the placeholder of a plug-in that is not loaded, so the copy keeps
    // what the source really plays.
    const auto identifier = source->getStoredInstrumentId();
    juce::MemoryBlock pluginState;

    // A loaded plug-in is asked for its current state; without one, the state last stored in the
    // engine's properties is used.
    if (auto* plugin = source->getInstrumentPlugin())
        pluginState = plugin->getState();
    else
        pluginState = storedInstrumentState (*source);

    // The identifier goes in before the target's plug-in is fetched, so the state below reaches
    // the plug-in that belongs to it.
    target->setInstrumentId (identifier);

    if (auto* plugin = target->getInstrumentPlugin(); plugin != nullptr && pluginState.getSize() > 0)
        plugin->setState (pluginState);

    for (const int kind :
         {PlaybackEngine::attackParameter, PlaybackEngine::decayParameter, PlaybackEngine::sustainParameter,
          PlaybackEngine::releaseParameter, PlaybackEngine::cutoffParameter, PlaybackEngine::reverbParameter,
          PlaybackEngine::delayParameter})
    {
        const auto id = PlaybackEngine::getParameterId (kind);
        const auto from = source->getParameterAttachment (id);
        const auto to = target->getParameterAttachment (id);

        if (from != nullptr && to != nullptr)
            to->setValueAsCompleteGesture (from->getParamData().currentValue.load());
    }

    target->storeLiveState ({});
}

void PlaybackEngineManager::moveInsert (int a, unsigned int sourceUid, int t, unsigned int targetUid, bool copy)
{
    auto* source = getEngine (sourceUid);
    auto* target = getEngine (targetUid);
    constexpr int slots = PlaybackEngine::numInserts;

    if (source == nullptr || target == nullptr || (a == t && sourceUid == targetUid))
        return;

    if (a < 0 || a >= slots || t < 0 || t >= slots)
        return;

    const auto identifier = source->getStoredInsertId (a);

    if (identifier.isEmpty())
        return;

    if (source == target)
    {
        if (copy || source->getStoredInsertId (t).isEmpty())
        {
            source->setInsertId ({}, t);
            source->swapInsertIndices (a, t);
        }
        else if (a < t)
        {
            // Neighbour swaps carry the insert along and close the gap, keeping the others in
            // order. Moving 0 to 2 turns A B C into B A C and then B C A; the loop below does the
            // same in the other direction.
            for (int k = a; k < t; ++k)
                source->swapInsertIndices (k, k + 1);
        }
        else
        {
            for (int k = a; k > t; --k)
                source->swapInsertIndices (k, k - 1);
        }

        return;
    }

    juce::MemoryBlock pluginState;

    if (auto* plugin = source->getInsertPlugin (a))
        pluginState = plugin->getState();

    int firstFree = -1;

    // Finds the lowest free slot; firstFree stays -1 when the target is full.
    for (int k = 0; k < slots && firstFree < 0; ++k)
        if (target->getStoredInsertId (k).isEmpty())
            firstFree = k;

    // Moves the free slot to t by neighbour swaps, so the inserts between shift by one instead of
    // being overwritten. With t = 2 and slot 0 free, "- B C" becomes "B - C" and then "B C -".
    // Only one loop runs, as t itself is occupied. For a copy, or with no free slot, the insert in
    // t is replaced.
    if (!copy && target->getStoredInsertId (t).isNotEmpty() && firstFree >= 0)
    {
        for (int k = firstFree; k < t; ++k)
            target->swapInsertIndices (k, k + 1);

        for (int k = firstFree; k > t; --k)
            target->swapInsertIndices (k, k - 1);
    }

    target->setInsertId (identifier, t);

    if (auto* plugin = target->getInsertPlugin (t); plugin != nullptr && pluginState.getSize() > 0)
        plugin->setState (pluginState);
}

//==============================================================================
SerializedData PlaybackEngineManager::serialize() const
{
    std::vector<SerializedData> list;

    for (const auto& [uid, engine] : engines)
        list.push_back (engine->serialize());

    SerializedData document;
    document.set (enginesKey, std::move (list));
    return document;
}

std::function<void()> PlaybackEngineManager::deserialize (const SerializedData& data)
{
    // The data is captured by value, so the step can run after the caller's object is gone.
    // Nothing changes until it is called, and the manager must still exist then.
    return [this, data]
    {
        lastRestoreFailed = false;
        EngineMap removed;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            removed.swap (engines);
        }
        // The old engines go before the new ones are built, and outside the lock; blocks in the
        // meantime find an empty or partly filled map.
        removed.clear();

        const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
        unsigned int largest = 0;

        if (const auto* list = data.getOptional<std::vector<SerializedData>> (enginesKey))
            for (const auto& stored : *list)
            {
                auto engine = std::make_unique<PlaybackEngine> (*this, host, getSoloCheckFunction(), undoManager);
                auto link = engine->deserialize (stored);

                // An empty link step marks a rejected entry; the remaining entries are still
                // restored.
                if (!link)
                {
                    lastRestoreFailed = true;
                    continue;
                }

                link();
                engine->prepareToPlay (sampleRate.load(), blockSize.load(), numChannels.load());
                largest = std::max (largest, engine->getUid());
                // Of two entries with the same uid, insertEngine keeps the first.
                insertEngine (std::move (engine));
            }

        // Must come before the suppression below, which finds the engine through this uid.
        updateMasterTrackEngineUid();
        // Stored uids 1, 4 and 7 make the next one at least 8; a counter already at 10 stays
        // there, so new engines never reuse a restored uid.
        nextUid = std::max (nextUid, largest + 1);

        if (masterTrackSequenceSuppressed)
            setMasterTrackSequenceSuppressed (true);
    };
}

void PlaybackEngineManager::updateMasterTrackEngineUid()
{
    if (arrangement == nullptr)
        return;

    // Restored engines bring their own uids, so the match goes through the uid of the track they
    // are attached to.
    if (auto master = arrangement->getMasterTrack())
        if (auto* engine = findTrackEngine (master->getUid()))
            masterTrackEngineUid.store ((int) engine->getUid());
}

//==============================================================================
// Audio thread.
void PlaybackEngineManager::prepareToPlay (double rate, int samples, int channels)
{
    // Also kept for engines built later, which are prepared before they join the map.
    sampleRate.store (rate);
    blockSize.store (samples);
    numChannels.store (channels);

    const juce::SpinLock::ScopedLockType sl (lock);

    for (auto& [uid, engine] : engines)
        engine->prepareToPlay (rate, samples, channels);
}

void PlaybackEngineManager::setPlaybackPosition (const juce::AudioPlayHead::PositionInfo& info,
                                                 const Transport::BlockPosition& block) noexcept
{
    // Plain members without a lock: this must run on the thread that calls processBlock, and
    // before it, as renderEngine hands both to the engines.
    positionInfo = info;
    blockPosition = block;
}

void PlaybackEngineManager::forwardLiveMidiToTrack (unsigned int trackUid, const juce::MidiBuffer& midi) noexcept
{
    // While the message thread changes the list, the block's live notes for the track are dropped.
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (!sl.isLocked())
        return;

    if (auto* engine = findTrackEngine (trackUid))
        engine->addBlockMidi (midi);
}

void PlaybackEngineManager::requestAllNotesOffForTrack (unsigned int trackUid) noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (!sl.isLocked())
    {
        // Kept for the next block that gets the list, so no note is left hanging.
        unsigned int none = 0;
        deferredNotesOffTrackUid.compare_exchange_strong (none, trackUid);
        return;
    }

    if (auto* engine = findTrackEngine (trackUid))
        engine->requestAllNotesOff();
}

void PlaybackEngineManager::requestAllNotesOff() noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (!sl.isLocked())
    {
        // One flag is enough, since repeated requests before the next block ask for the same
        // thing.
        deferredNotesOffForAll.store (true);
        return;
    }

    for (auto& [uid, engine] : engines)
        engine->requestAllNotesOff();
}

void PlaybackEngineManager::renderEngine (PlaybackEngine& engine, juce::AudioBuffer<float>& audio,
                                          const juce::MidiBuffer& midi) noexcept
{
    // The message thread holds an engine's render lock only to swap its MIDI device; an engine
    // caught in that moment sits the block out.
    const juce::SpinLock::ScopedTryLockType renderLock (engine.getRenderLock());

    if (!renderLock.isLocked())
        return;

    engine.setPosition (positionInfo, blockPosition);

    // Only the master track's engine gets the whole input. Other track engines get just its
    // all-notes-off messages; their live notes come through forwardLiveMidiToTrack.
    if (engine.getKind() == PlaybackEngine::trackEngine)
        engine.renderBlock (audio, (int) engine.getUid() == masterTrackEngineUid.load() ? midi : filteredInput);
    else
        engine.renderBus (audio);

    // Read before setWasAudible overwrites it; the pair shows the block in which an engine falls
    // silent.
    const bool was = engine.wasAudibleLastBlock();
    const bool is = engine.isAudible();
    engine.setWasAudible (is);

    // Without a device of its own, the engine's MIDI goes to the buffer the host reads.
    auto* target = engine.getDeviceForRender();
    auto& destination = target != nullptr ? target->getBuffer() : output;

    if (is)
    {
        destination.addEvents (engine.getMidiOutput(), 0, audio.getNumSamples(), 0);
    }
    else if (was)
    {
        // In the first silent block the engine's own events are left out, so note-offs are sent
        // for what still sounds, at sample 0. Channel 0 or below sends none, and one above 16 is
        // limited to 16.
        const int channel = engine.getOutputChannelForRender();

        if (channel > 0)
            for (int note = 0; note < 128; ++note)
                if (engine.isSounding (note))
                    destination.addEvent (
                        juce::MidiMessage::noteOff (juce::jlimit (1, 16, channel), note, (juce::uint8) 0), 0);
    }
}

void PlaybackEngineManager::processBlock (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& midi) noexcept
{
    // Cleared before the lock is tried, so a skipped block does not repeat the previous block's
    // events.
    output.clear();

    // The message thread holds the lock only to link or unlink one engine, or to swap the list;
    // a block that meets it renders without the engines, and they go on at the next block.
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (!sl.isLocked() || engines.empty())
        return;

    // Exchange reads and clears in one step, so a request is served once, and before rendering, so
    // it is already pending when the engines run.
    if (const auto uid = deferredNotesOffTrackUid.exchange (0); uid != 0)
        if (auto* engine = findTrackEngine (uid))
            engine->requestAllNotesOff();

    if (deferredNotesOffForAll.exchange (false))
        for (auto& [uid, engine] : engines)
            engine->requestAllNotesOff();

    ++blockCount;

    // A pass of its own ahead of rendering: engines may share a device, and beginning its block
    // between two renders would come after the first engine had added its events.
    for (auto& [uid, engine] : engines)
    {
        const juce::SpinLock::ScopedTryLockType renderLock (engine->getRenderLock());

        if (!renderLock.isLocked())
            continue;

        if (auto* device = engine->getDeviceForRender())
            device->beginBlock (blockCount);
    }

    filteredInput.clear();

    for (const auto metadata : midi)
        if (metadata.getMessage().isAllNotesOff())
            filteredInput.addEvent (metadata.getMessage(), metadata.samplePosition);

    // Track engines first, then bus engines on their mix, the master engine last.
    for (const int kind : {PlaybackEngine::trackEngine, PlaybackEngine::busEngine})
        for (auto& [uid, engine] : engines)
            if (engine->getKind() == kind)
                renderEngine (*engine, audio, midi);

    // Runs once, after the track and bus engines have worked on the same buffer.
    for (auto& [uid, engine] : engines)
        if (engine->getKind() == PlaybackEngine::masterEngine)
        {
            renderEngine (*engine, audio, midi);
            break;
        }

    // Rebuilt in each rendered block as the union of the audible engines' notes.
    host.clearSoundingKeys();

    for (auto& [uid, engine] : engines)
        if (engine->isAudible())
            for (int note = 0; note < 128; ++note)
                if (engine->isSounding (note))
                    host.setSoundingKey (note);

    // Comes last, so a shared device has the events of its engines before sending. It gets the
    // same block number as beginBlock, once per engine that uses it.
    if (!host.isExternalMidiOutputDisabled())
        for (auto& [uid, engine] : engines)
        {
            const juce::SpinLock::ScopedTryLockType renderLock (engine->getRenderLock());

            if (!renderLock.isLocked())
                continue;

            if (auto* device = engine->getDeviceForRender())
                device->sendCollected (blockCount);
        }
}

} // namespace Quorel::Playback
