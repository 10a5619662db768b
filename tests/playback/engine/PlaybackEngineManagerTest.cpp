#include "tests/playback/engine/EngineFixture.h"

#include "playback/engine/MidiOutputDevice.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundManager.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/processor/parameters/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Quorel::Playback::Testing
{
namespace
{

using Core::Sequencer::SerializedData;

class PlaybackEngineManagerTest : public EngineFixture
{
protected:
    static std::vector<Event> onChannel (const std::vector<Event>& events, int channel)
    {
        std::vector<Event> result;

        for (const auto& event : events)
            if (std::get<1> (event) == channel)
                result.push_back (event);

        return result;
    }

    static juce::MidiBuffer liveNote (int note, bool withAllNotesOff = false)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        if (withAllNotesOff)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 10);

        return midi;
    }
};

// Without an armed track the input reaches only the engine of the master track (the others see
// its All Notes Off alone); with one armed, only that track's engine gets it.
TEST_F (PlaybackEngineManagerTest, IncomingMidiGoesToTheMasterTrackOrTheArmedTrack)
{
    auto master = addTrack (true);
    auto other = addTrack();
    makeManager();
    engineOf (*master).setOutputChannel (1);
    engineOf (*other).setOutputChannel (2);

    auto events = block (blockSize, liveNote (70, true));
    EXPECT_EQ (onChannel (events, 1), std::vector<Event> {on (0, 70)});
    EXPECT_TRUE (onChannel (events, 2).empty());

    manager->setArmedTrackUid (other->getUid());
    events = block (blockSize, liveNote (71));
    EXPECT_TRUE (onChannel (events, 1).empty());
    EXPECT_EQ (onChannel (events, 2), std::vector<Event> {on (blockSize, 71, 2)});
}

// Keys played into the master track in the block whose all-notes-off request finds nothing to release
// are counted like any others: their note-offs pass, and so do those of the next request. The
// processor asks for one when it builds its engines, so the first chord after a restore is such a case.
TEST_F (PlaybackEngineManagerTest, KeysPlayedAsAnAllNotesOffFindsNothingAreReleasedLikeAnyOthers)
{
    auto master = addTrack (true);
    makeManager();
    auto& engine = engineOf (*master);
    engine.setOutputChannel (1);

    const auto keys = [] (bool on)
    {
        juce::MidiBuffer midi;
        for (const int note : {60, 64})
            midi.addEvent (
                on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), 0);
        return midi;
    };

    for (const bool byRequest : {false, true})
    {
        SCOPED_TRACE (byRequest ? "released by a request" : "released by the keys");
        engine.requestAllNotesOff();
        const auto start = elapsed;
        EXPECT_EQ (block (blockSize, keys (true)), (std::vector<Event> {on (start, 60), on (start, 64)}));

        if (byRequest)
            engine.requestAllNotesOff();
        const auto end = elapsed;
        auto events = byRequest ? block() : block (blockSize, keys (false));
        std::sort (events.begin(), events.end());
        EXPECT_EQ (events, (std::vector<Event> {off (end, 60), off (end, 64)}));
    }
}

// An engine that falls silent while it sounds notes sends one velocity-0 note-off per note on its
// output channel, and nothing on channel 0.
TEST_F (PlaybackEngineManagerTest, MutingOrSoloingAnotherReleasesTheSoundingNotes)
{
    struct Row
    {
        const char* name;
        int channel;
        bool soloOther;
        std::vector<Event> expected;
    };

    const Row rows[] = {
        {"mute", 3, false, {off (0, 60, 3)}},
        {"solo of another track", 1, true, {off (0, 60, 1)}},
        {"mute on channel 0", 0, false, {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto lane = addTrack();
        auto another = addTrack();
        makeManager();
        addClip (*lane, 0, 4 * quarter, {{0, 4 * quarter, 60}});
        engineOf (*lane).setOutputChannel (row.channel);
        transport.setTransportPosition (0.0);
        transport.start (0.0);
        block();

        const auto parameter = row.soloOther ? "inst_solo_id" : "inst_mute_id";
        auto& target = row.soloOther ? engineOf (*another) : engineOf (*lane);
        target.getParameterAttachment (parameter)->setValueAsCompleteGesture (1.0f);

        elapsed = 0;
        EXPECT_EQ (block(), row.expected);
        EXPECT_TRUE (block().empty());
        EXPECT_FALSE (engineOf (*lane).isAudible());

        transport.stop (Transport::StopSource::User);
        block();
        arrangement->deleteTrack (lane->getUid(), notifying);
        arrangement->deleteTrack (another->getUid(), notifying);
    }
}

// Holding back the master track's sequence releases its sounding note and starts no new ones,
// while live MIDI still plays through its engine and the other tracks play on. The hold survives a
// restore of the engines and a master track added later.
TEST_F (PlaybackEngineManagerTest, HeldBackMasterTrackSequencePlaysOnlyLiveMidi)
{
    auto master = addTrack (true);
    auto other = addTrack();
    makeManager();
    addClip (*master, 0, 8 * quarter, {{0, 8 * quarter, 60}});
    addClip (*other, 0, 8 * quarter, {{0, 8 * quarter, 64}});
    engineOf (*master).setOutputChannel (1);
    engineOf (*other).setOutputChannel (2);
    transport.start (0.0);
    EXPECT_EQ (block(), (std::vector<Event> {on (0, 60), on (0, 64, 2)}));

    manager->setMasterTrackSequenceSuppressed (true);
    EXPECT_EQ (block(), std::vector<Event> {off (blockSize, 60)});
    EXPECT_EQ (block (blockSize, liveNote (70)), std::vector<Event> {on (2 * blockSize, 70)});

    const auto stored = manager->serialize();
    manager->deserialize (stored)();
    transport.setTransportPosition (0.0);
    const auto afterRestore = run (2 * blockSize);
    EXPECT_TRUE (onChannel (afterRestore, 1).empty()) << "a restored master-track engine plays its sequence";
    EXPECT_FALSE (onChannel (afterRestore, 2).empty());

    arrangement->deleteTrack (master->getUid(), notifying);
    auto replacement = addTrack (true);
    addClip (*replacement, 0, 8 * quarter, {{0, 8 * quarter, 62}});
    transport.setTransportPosition (0.0);
    block();
    EXPECT_FALSE (engineOf (*replacement).isSounding (62));

    manager->setMasterTrackSequenceSuppressed (false);
    transport.setTransportPosition (0.0);
    block();
    EXPECT_TRUE (engineOf (*replacement).isSounding (62));
}

TEST_F (PlaybackEngineManagerTest, EveryTrackGetsAnEngineAndLosesItWithTheTrack)
{
    auto first = addTrack (true);
    makeManager();
    auto second = addTrack();

    ASSERT_EQ (manager->getNumEngines(), 3u);
    EXPECT_EQ (manager->getBusEngines().size(), 1u);
    EXPECT_EQ (manager->getBusEngines()[0]->getName(), "Master");
    EXPECT_EQ ((unsigned int) manager->getMasterTrackEngineUid(), engineOf (*first).getUid());
    EXPECT_EQ (engineOf (*second).getProperties().get<unsigned int> ("outputBus", 0u),
               manager->getBusEngines()[0]->getUid());

    arrangement->deleteTrack (second->getUid(), notifying);
    EXPECT_EQ (manager->getEngineForTrack (second->getUid()), nullptr);
    EXPECT_EQ (manager->getNumEngines(), 2u);
}

TEST_F (PlaybackEngineManagerTest, RestoreReplacesTheEnginesAndKeepsNewUidsAboveThem)
{
    auto first = addTrack (true);
    makeManager();
    engineOf (*first).getParameterAttachment ("inst_vol_id")->setValueAsCompleteGesture (-6.0f);
    auto stored = manager->serialize();

    auto* list = stored.getOptional<std::vector<SerializedData>> ("engines");
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->size(), 2u);
    auto withDuplicate = *list;
    withDuplicate.push_back (list->back());
    withDuplicate.push_back (SerializedData {}); // no "uid"
    for (auto& entry : withDuplicate)
        if (entry.contains ("uid"))
            entry.set ("uid", entry.get<unsigned int> ("uid") + 40);
    stored.set ("engines", withDuplicate);

    makeManager();
    auto restore = manager->deserialize (stored);
    ASSERT_NO_THROW (restore());

    EXPECT_TRUE (manager->restoreFailed());
    EXPECT_EQ (manager->getNumEngines(), 2u);
    EXPECT_FLOAT_EQ (engineOf (*first).getState().volume.load(), -6.0f);
    EXPECT_EQ ((unsigned int) manager->getMasterTrackEngineUid(), engineOf (*first).getUid());

    auto added = addTrack();
    EXPECT_GT (engineOf (*added).getUid(), 42u);

    manager->deserialize (SerializedData {})();
    EXPECT_EQ (manager->getNumEngines(), 0u);
    EXPECT_TRUE (block (blockSize, liveNote (60)).empty());
}

// Settings are kept as "live_state"; undo gives the parameter back, and a document without
// "live_state" leaves the current settings.
TEST_F (PlaybackEngineManagerTest, EngineSettingsAreUndoableThroughTheirLiveState)
{
    auto lane = addTrack();
    makeManager();
    auto& engine = engineOf (*lane);
    undoManager.clearUndoHistory();

    engine.getParameterAttachment ("inst_vol_id")->setValueAsCompleteGesture (-12.0f);
    EXPECT_FLOAT_EQ (engine.getState().volume.load(), -12.0f);
    ASSERT_TRUE (undoManager.canUndo());

    ASSERT_TRUE (undoManager.undo());
    EXPECT_FLOAT_EQ (engine.getState().volume.load(), 0.0f);
    EXPECT_FLOAT_EQ (engine.getParameterAttachment ("inst_vol_id")->getParamData().currentValue.load(), 0.0f);

    ASSERT_TRUE (undoManager.redo());
    EXPECT_FLOAT_EQ (engine.getState().volume.load(), -12.0f);

    SerializedData document;
    document.set ("uid", engine.getUid());
    document.set ("properties", SerializedData {});
    engine.deserialize (document)();
    EXPECT_FLOAT_EQ (engine.getState().volume.load(), -12.0f);
}

// A control bound to an engine parameter reports the current value once when it is made (the
// mixer's strips at every opening); that report writes nothing, not even the "live_state" a
// restored document lacked.
TEST_F (PlaybackEngineManagerTest, AnInitialUpdateLeavesTheEnginesDocumentAsItWas)
{
    auto lane = addTrack();
    makeManager();

    SerializedData properties;
    properties.set ("engineType", (int) PlaybackEngine::trackEngine);
    properties.set ("attachedTrack", lane->getUid());
    SerializedData stored;
    stored.set ("uid", engineOf (*lane).getUid());
    stored.set ("properties", properties);
    SerializedData document;
    document.set ("engines", std::vector<SerializedData> {stored});
    manager->deserialize (document)();
    undoManager.clearUndoHistory();

    auto& engine = engineOf (*lane);
    ASSERT_FALSE (engine.getProperties().contains ("live_state"));
    const auto before = engine.serialize();

    for (const auto* id : {"inst_solo_id", "inst_mute_id", "inst_vol_id", "inst_pan_id", "inst_powered_id"})
    {
        SCOPED_TRACE (id);
        const auto attachment = engine.getParameterAttachment (id);
        ASSERT_NE (attachment, nullptr);
        attachment->sendInitialUpdate();
        EXPECT_EQ (engine.serialize(), before);
        EXPECT_FALSE (undoManager.canUndo());
    }

    // A real change still stores the settings.
    engine.getParameterAttachment ("inst_mute_id")->setValueAsCompleteGesture (1.0f);
    EXPECT_TRUE (engine.getProperties().contains ("live_state"));
}

TEST_F (PlaybackEngineManagerTest, CopyingAnInstrumentThatIsNotLoadedKeepsItsIdentifierAndState)
{
    auto source = addTrack();
    auto target = addTrack();
    makeManager();
    auto& from = engineOf (*source);

    // As restored from a session on a computer that lacks the plug-in.
    EngineState state;
    state.instrumentId = "VST3-Missing-1234";
    state.attack = 40.0f;
    from.getProperties().set ("live_state", state.toBytes(), Core::Sequencer::ActionContext::notifyOnly());
    ASSERT_EQ (from.getInstrumentId(), PlaybackEngine::notLoaded);

    manager->copyInstrument (from.getUid(), engineOf (*target).getUid());

    EXPECT_EQ (engineOf (*target).getStoredInstrumentId(), "VST3-Missing-1234");
    EXPECT_FLOAT_EQ (engineOf (*target).getState().attack, 40.0f);
    EngineState copied;
    ASSERT_TRUE (
        copied.readFrom (engineOf (*target).getProperties().get<std::vector<unsigned char>> ("live_state", {})));
    EXPECT_EQ (copied.instrumentId, "VST3-Missing-1234");
}

// Insert slots hold identifiers of plug-ins that are not installed here; the moves act on the
// identifiers alone. Slots are written as five letters, '-' for an empty slot.
TEST_F (PlaybackEngineManagerTest, MovingAnInsertShiftsOrReplacesTheSlots)
{
    struct Row
    {
        const char* name;
        const char* source;
        const char* target; // nullptr: within the source engine
        int from, to;
        bool copy;
        const char* sourceAfter;
        const char* targetAfter;
    };

    const Row rows[] = {
        {"later slot shifts the others back", "ABCD-", nullptr, 0, 3, false, "BCDA-", nullptr},
        {"earlier slot shifts the others on", "ABCD-", nullptr, 3, 1, false, "ADBC-", nullptr},
        {"empty slot swaps", "ABCD-", nullptr, 1, 4, false, "A-CDB", nullptr},
        {"copy replaces the slot", "ABCD-", nullptr, 0, 2, true, "-BAD-", nullptr},
        {"same slot", "ABCD-", nullptr, 2, 2, false, "ABCD-", nullptr},
        {"empty source slot", "A----", nullptr, 1, 0, false, "A----", nullptr},
        {"slot outside the five", "ABCD-", nullptr, 0, 5, false, "ABCD-", nullptr},
        {"occupied slot makes room", "A----", "XY---", 0, 0, false, "A----", "AXY--"},
        {"room from a free slot before", "A----", "-XYZ-", 0, 2, false, "A----", "XYAZ-"},
        {"copy onto an occupied slot", "A----", "XY---", 0, 1, true, "A----", "XA---"},
        {"full target replaces", "A----", "VWXYZ", 0, 2, false, "A----", "VWAYZ"},
        {"empty target slot", "A----", "X----", 0, 3, false, "A----", "X--A-"},
    };

    const auto fill = [] (PlaybackEngine& engine, const char* slots)
    {
        for (int slot = 0; slot < PlaybackEngine::numInserts; ++slot)
            engine.setInsertId (slots[slot] == '-' ? juce::String() : juce::String::charToString (slots[slot]), slot);
    };
    const auto slotsOf = [] (const PlaybackEngine& engine)
    {
        std::string slots;
        for (int slot = 0; slot < PlaybackEngine::numInserts; ++slot)
            slots += engine.getStoredInsertId (slot).isEmpty() ? '-' : engine.getStoredInsertId (slot)[0];
        return slots;
    };

    auto first = addTrack();
    auto second = addTrack();
    makeManager();
    auto& source = engineOf (*first);
    auto& target = engineOf (*second);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        fill (source, row.source);
        fill (target, row.target != nullptr ? row.target : "-----");
        manager->moveInsert (row.from, source.getUid(), row.to, (row.target != nullptr ? target : source).getUid(),
                             row.copy);
        EXPECT_EQ (slotsOf (source), row.sourceAfter);
        if (row.target != nullptr)
        {
            EXPECT_EQ (slotsOf (target), row.targetAfter);
        }
    }

    fill (source, "A----");
    manager->moveInsert (0, source.getUid(), 0, 9999, false);
    manager->moveInsert (0, 9999, 0, source.getUid(), false);
    EXPECT_EQ (slotsOf (source), "A----") << "a missing engine changes nothing";
}

// An engine sends its MIDI to the host ("DAW") or to the device it names; switching device output
// off keeps the host routing and never lets device events into the host output.
TEST_F (PlaybackEngineManagerTest, MidiGoesToTheHostOrToTheNamedDevice)
{
    auto daw = addTrack();
    auto external = addTrack();
    makeManager();
    engineOf (*daw).setOutputChannel (1);
    engineOf (*external).setOutputChannel (2);
    EXPECT_EQ (engineOf (*daw).getMidiOutputName(), "DAW");
    addClip (*daw, 0, 4 * quarter, {{0, quarter, 60}});
    addClip (*external, 0, 4 * quarter, {{0, quarter, 62}});

    // No system MIDI port exists here: the device cannot open and keeps its block to itself.
    const juce::String identifier ("no-such-port");
    engineOf (*external).setMidiOutputName (identifier);
    const auto device = manager->getOrOpenMidiOutputDevice (identifier);
    ASSERT_EQ (engineOf (*external).getDeviceForRender(), device.get());
    EXPECT_FALSE (device->isOpen());

    for (const bool disabled : {false, true})
    {
        SCOPED_TRACE (disabled ? "device output disabled" : "device output enabled");
        host.externalMidiDisabled = disabled;
        transport.setTransportPosition (0.0);
        transport.start (0.0);
        const auto start = elapsed;
        EXPECT_EQ (block(), std::vector<Event> {on (start, 60)});

        std::vector<int> deviceNotes;
        for (const auto metadata : device->getBuffer())
            if (metadata.getMessage().isNoteOn())
                deviceNotes.push_back (metadata.getMessage().getNoteNumber());
        EXPECT_EQ (deviceNotes, std::vector<int> {62});

        transport.stop (Transport::StopSource::User);
        block();
    }

    engineOf (*external).setMidiOutputName ("DAW");
    EXPECT_EQ (engineOf (*external).getDeviceForRender(), nullptr);
}

// Two engines naming one device share it and it sends their block once; with
// "disable_external_midi_output" on the device sends nothing, while the host still gets its notes
// and never the device's.
TEST_F (PlaybackEngineManagerTest, DisablingExternalMidiOutputSilencesTheDevicesOnly)
{
    auto daw = addTrack();
    auto first = addTrack();
    auto second = addTrack();
    makeManager();
    addClip (*daw, 0, 4 * quarter, {{0, quarter, 60}});
    addClip (*first, 0, 4 * quarter, {{0, quarter, 62}});
    addClip (*second, 0, 4 * quarter, {{0, quarter, 64}});

    const juce::String identifier ("stand-in port");
    host.fakePorts.add (identifier);
    engineOf (*first).setMidiOutputName (identifier);
    engineOf (*second).setMidiOutputName (identifier);
    ASSERT_TRUE (manager->getOrOpenMidiOutputDevice (identifier)->isOpen());

    const auto sentNoteOns = [this]
    {
        std::vector<std::vector<int>> blocks;
        for (const auto& [port, sent] : host.sentBlocks)
        {
            EXPECT_EQ (port, "stand-in port");
            blocks.emplace_back();
            for (const auto metadata : sent)
                if (metadata.getMessage().isNoteOn())
                    blocks.back().push_back (metadata.getMessage().getNoteNumber());
            std::sort (blocks.back().begin(), blocks.back().end());
        }
        host.sentBlocks.clear();
        return blocks;
    };

    for (const bool disabled : {false, true, false})
    {
        SCOPED_TRACE (disabled ? "device output disabled" : "device output enabled");
        host.externalMidiDisabled = disabled;
        transport.setTransportPosition (0.0);
        transport.start (0.0);
        const auto start = elapsed;
        EXPECT_EQ (block(), std::vector<Event> {on (start, 60)});

        const auto sent = sentNoteOns();
        if (disabled)
        {
            EXPECT_TRUE (sent.empty());
        }
        else
        {
            ASSERT_EQ (sent.size(), 1u);
            EXPECT_EQ (sent.front(), (std::vector<int> {62, 64}));
        }

        transport.stop (Transport::StopSource::User);
        block();
        sentNoteOns();
    }
}

// A hosted instrument that cannot be loaded keeps its identifier in the engine and in the saved
// state, so the session plays it again where the plug-in is installed.
TEST_F (PlaybackEngineManagerTest, AnInstrumentThatFailsToLoadKeepsItsIdentifier)
{
    auto lane = addTrack();
    makeManager();
    engineOf (*lane).setInstrumentId ("VST3-Missing-1234");

    EXPECT_EQ (engineOf (*lane).getInstrumentId(), PlaybackEngine::notLoaded);
    EXPECT_EQ (engineOf (*lane).getStoredInstrumentId(), "VST3-Missing-1234");

    const auto document = manager->serialize();
    makeManager();
    manager->deserialize (document)();
    EXPECT_EQ (engineOf (*lane).getStoredInstrumentId(), "VST3-Missing-1234");
    EXPECT_EQ (engineOf (*lane).getInstrumentId(), PlaybackEngine::notLoaded);
}

//==============================================================================
/** Engines playing the rendered bank. */
class SampledEngineTest : public PlaybackEngineManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (bank.rendered);
        library = bank.makeLibrary();
        host.library = library.get();
    }

    // The engines' samplers use the library, which this class holds and so destroys first.
    void TearDown() override { manager.reset(); }

    void playBank (PlaybackEngine& engine)
    {
        engine.setInstrumentId (Core::Sampler::makeInternalInstrumentId (RenderedBank::bankId));
        engine.getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);

        for (int i = 0; i < 2000 && engine.getSampler()->getNumSounds() == 0; ++i)
            juce::Thread::sleep (10);

        ASSERT_GT (engine.getSampler()->getNumSounds(), 0);
    }

    /** The peak of each channel over the given samples. */
    std::pair<float, float> peaks (long samples)
    {
        float left = 0.0f, right = 0.0f;

        for (long done = 0; done < samples; done += blockSize)
        {
            block();
            left = std::max (left, audio.getMagnitude (0, 0, blockSize));
            right = std::max (right, audio.getMagnitude (1, 0, blockSize));
        }

        return {left, right};
    }

    using RenderedBank = Quorel::Testing::RenderedBank;
    RenderedBank bank;
    std::unique_ptr<Core::Sampler::SoundBankLibrary> library;
};

// The sound of a clip starts with its note and follows volume, pan and mute.
TEST_F (SampledEngineTest, TracksSoundThroughTheSamplerWithVolumePanAndMute)
{
    auto lane = addTrack();
    makeManager();
    auto& engine = engineOf (*lane);
    playBank (engine);
    addClip (*lane, quarter, 64 * quarter, {{0, 64 * quarter, 60}});
    transport.start (0.0);

    const auto before = peaks (23000);
    EXPECT_EQ (before.first, 0.0f);
    const auto centred = peaks (24000);
    EXPECT_GT (centred.first, 0.01f);
    EXPECT_NEAR (centred.first, centred.second, centred.first * 0.2f);

    engine.getParameterAttachment ("inst_pan_id")->setValueAsCompleteGesture (100.0f);
    peaks (4096);
    const auto right = peaks (12000);
    EXPECT_LT (right.first, right.second * 0.01f);

    engine.getParameterAttachment ("inst_pan_id")->setValueAsCompleteGesture (0.0f);
    const auto reference = peaks (12000);
    engine.getParameterAttachment ("inst_vol_id")->setValueAsCompleteGesture (-20.0f);
    peaks (4096);
    const auto quieter = peaks (12000);
    EXPECT_NEAR (quieter.first / reference.first, 0.1f, 0.05f);

    engine.getParameterAttachment ("inst_mute_id")->setValueAsCompleteGesture (1.0f);
    peaks (4096);
    EXPECT_EQ (peaks (4096).first, 0.0f);
}

// The render adds no allocation over blocks with notes, loop wraps and a relocation.
TEST_F (SampledEngineTest, RenderingAllocatesNothing)
{
    std::vector<std::shared_ptr<Core::Sequencer::Track>> lanes {addTrack (true), addTrack(), addTrack()};
    makeManager();

    for (auto& lane : lanes)
    {
        playBank (engineOf (*lane));
        addClip (*lane, 0, 4 * quarter, {{0, 480, 60}, {0, 960, 64}, {960, 960, 67}, {1920, 1920, 72}});
    }

    transport.setLoopPointInQuarterNotes (0.0f, 1.5f);
    transport.setIsLooping (true);
    transport.start (0.0);
    run (8 * blockSize);
    transport.setTransportPosition (0.75);

    long allocations = 0;
    {
        const Quorel::Testing::ScopedAllocationCounter counter;
        for (int i = 0; i < 60; ++i)
            render();

        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
}

// A new track engine starts on the default sound only when the preference asks for a sound and
// that sound is installed.
TEST_F (SampledEngineTest, NewTrackEnginesStartOnTheDefaultSoundWhenItIsInstalled)
{
    constexpr int defaultSound = 41;
    const Core::Sampler::SoundBankLibrary lister (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize,
                                                  bank.soundsFolder);
    ASSERT_TRUE (Core::Sampler::SoundBankRenderer (lister, RenderedBank::soundFont()).renderBank (defaultSound));
    const auto withDefault = bank.makeLibrary();
    ASSERT_TRUE (withDefault->isSoundInstalled (defaultSound));

    struct Row
    {
        const char* name;
        bool noSound;
        Core::Sampler::SoundBankLibrary* sounds;
        juce::String expected;
    };
    const Row rows[] = {
        {"default installed", false, withDefault.get(), Core::Sampler::makeInternalInstrumentId (defaultSound)},
        {"preference asks for no sound", true, withDefault.get(), {}},
        {"default not installed", false, library.get(), {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        host.noDefaultSound = row.noSound;
        host.library = row.sounds;
        makeManager();
        auto lane = addTrack();
        EXPECT_EQ (engineOf (*lane).getStoredInstrumentId(), row.expected);
        EXPECT_EQ (engineOf (*lane).getSampler() != nullptr, row.expected.isNotEmpty());
        manager.reset();
    }
}

// Choosing a built-in sound takes its envelope and reverb and turns the delay off; restoring a
// state that names the sound keeps the stored settings.
TEST_F (SampledEngineTest, ChoosingABuiltInSoundTakesItsEnvelopeAndClearsTheDelay)
{
    auto lane = addTrack();
    makeManager();
    auto& engine = engineOf (*lane);
    const auto value = [&engine] (const char* id)
    { return engine.getParameterAttachment (id)->getParamData().currentValue.load(); };
    for (const auto& [id, setting] : {std::pair {"inst_delay_id", 40.0f}, std::pair {"inst_attack_id", 500.0f},
                                      std::pair {"inst_release_id", 100.0f}})
        engine.getParameterAttachment (id)->setValueAsCompleteGesture (setting);

    // Bank 30 has no attack, a 1.7 s release and a reverb wet level of 0.25.
    engine.setInstrumentId (Core::Sampler::makeInternalInstrumentId (RenderedBank::bankId));
    EXPECT_FLOAT_EQ (value ("inst_delay_id"), 0.0f);
    EXPECT_FLOAT_EQ (value ("inst_attack_id"), 0.0f);
    EXPECT_FLOAT_EQ (value ("inst_release_id"), 1700.0f);
    EXPECT_FLOAT_EQ (value ("inst_reverb_id"), 15.0f);
    EXPECT_FLOAT_EQ (engine.getSampler()->getEnvelopeParameters().release, 1.7f);

    EngineState stored;
    stored.instrumentId = Core::Sampler::makeInternalInstrumentId (RenderedBank::bankId);
    stored.delay = 40.0f;
    stored.attack = 500.0f;
    stored.release = 100.0f;
    auto restoredLane = addTrack();
    auto& restored = engineOf (*restoredLane);
    restored.applyState (stored.toBytes());
    ASSERT_NE (restored.getSampler(), nullptr);
    EXPECT_FLOAT_EQ (restored.getParameterAttachment ("inst_delay_id")->getParamData().currentValue.load(), 40.0f);
    EXPECT_FLOAT_EQ (restored.getParameterAttachment ("inst_attack_id")->getParamData().currentValue.load(), 500.0f);
    EXPECT_FLOAT_EQ (restored.getSampler()->getEnvelopeParameters().attack, 0.5f);
    EXPECT_FLOAT_EQ (restored.getSampler()->getEnvelopeParameters().release, 0.1f);
}

// A hosted instrument that cannot be built leaves a playing sampler in place under the new identifier.
TEST_F (SampledEngineTest, AnInstrumentThatFailsToLoadLeavesTheSamplerPlaying)
{
    auto lane = addTrack();
    makeManager();
    auto& engine = engineOf (*lane);
    playBank (engine);
    auto* sampler = engine.getSampler();

    engine.setInstrumentId ("VST3-Missing-1234");
    EXPECT_EQ (engine.getSampler(), sampler);
    EXPECT_EQ (engine.getInstrumentId(), "VST3-Missing-1234");

    addClip (*lane, 0, 8 * quarter, {{0, 8 * quarter, 60}});
    transport.start (0.0);
    EXPECT_GT (peaks (12000).first, 0.01f);
}

// Engines come and go on this thread while another renders them; ThreadSanitizer watches the run.
TEST_F (PlaybackEngineManagerTest, EnginesReleasedWhileRenderingAreNeverTouchedAgain)
{
    makeManager();
    transport.start (0.0);
    transport.processPendingCommands();
    std::atomic<bool> stop {false};

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);

            while (!stop.load())
            {
                const auto position = transport.processBlock (std::nullopt, blockSize, false);
                buffer.clear();
                manager->setPlaybackPosition (transport.getPositionInfo(), position);
                manager->processBlock (buffer, {});
            }
        });

    for (int round = 0; round < 30; ++round)
    {
        auto lane = addTrack();
        addClip (*lane, 0, 2 * quarter, {{0, 480, 60 + round % 12}});
        engineOf (*lane).getParameterAttachment ("inst_vol_id")->setValueAsCompleteGesture (-3.0f);
        juce::Thread::sleep (1);
        arrangement->deleteTrack (lane->getUid(), notifying);
    }

    stop.store (true);
    audioThread.join();
    EXPECT_EQ (manager->getNumEngines(), 1u);
}

} // namespace
} // namespace Quorel::Playback::Testing
