/*
 * Drives the live engine block by block and compares the notes it puts out, at absolute sample
 * positions, with the expected ones. The fixture's step plays the audio callback: the transport
 * gives the position, the live engine rewrites the MIDI input in place and may hand notes to the
 * track engines, and the manager then renders those. Tests act as the message thread between
 * steps, through preview requests, settings, publishNow and buildPerformanceNow. The running
 * sample count ties the steps together, so the number of steps taken so far decides the positions
 * a test expects.
 */
#include "playback/live/LivePlaybackEngine.h"

#include "../../processor/parameters/AllocationCounter.h"
#include "../engine/EngineFixture.h"
#include "transforms/motion/Arpeggio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace Quorel::Playback::Testing
{
namespace
{

/** Bound keys map to clips of the main arrangement; the keys lock is absent. */
struct LiveHost : LivePlaybackEngine::Host
{
    Core::Sequencer::Project* getProject() override { return project; }
    std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() override { return main; }
    // The default of -1 matches no MIDI note, so there is no zone key until a test sets one.
    bool isZoneKey (int note) noexcept override { return note == zoneKey; }
    void selectZoneKey (int note) noexcept override { selectedZoneKeys.push_back (note); }
    // A key counts as bound as long as its entry has a sequence, so assigning an empty request
    // unbinds it.
    bool isBoundKey (int note) noexcept override { return bound[(size_t) note].sequence != nullptr; }

    bool getBoundChord (int note, LivePlaybackEngine::PlayItem& item) noexcept override
    {
        // A busy host refuses the chord while isBoundKey still answers true, which is how a test
        // gets a key that is bound but cannot be read.
        if (busy || !isBoundKey (note))
            return false;
        // The cast assigns just the request part of the item; its other fields stay as the caller
        // passed them unless child parts are set below.
        static_cast<LivePlaybackEngine::PreviewRequest&> (item) = bound[(size_t) note];
        if (!childParts.empty())
        {
            item.childParts = childPartsOwner;
            item.progressMode = progressMode;
            item.progressLength = progressLength;
            // In mode 2 the progress follows the part with the lowest track uid, as the map is
            // ordered by uid. In the other modes it is 0.
            item.progressTrackUid = progressMode == 2 ? childParts.begin()->first : 0;
        }
        return true;
    }

    std::optional<bool> hasBoundKeys() noexcept override
    {
        // This host can answer at any time, so the optional always holds a value.
        return std::any_of (bound.begin(), bound.end(), [] (const auto& b) { return b.sequence != nullptr; });
    }

    bool getChildPart (const LivePlaybackEngine::PlayItem& item, std::uint32_t trackUid,
                       LivePlaybackEngine::ChildPart& part) noexcept override
    {
        const auto found = childParts.find (trackUid);
        // An item that was filled without child parts is refused, even if parts have been added to
        // the map since.
        if (item.childParts == nullptr || found == childParts.end())
            return false;
        part = found->second;
        return true;
    }

    std::uint32_t getChildTrackUid (const LivePlaybackEngine::PlayItem& item, int index) noexcept override
    {
        // Gives 0 once the index is past the last part, so parts can be walked by counting up from
        // 0.
        if (item.childParts == nullptr || index >= (int) childParts.size())
            return 0;
        return std::next (childParts.begin(), index)->first;
    }

    void setPlayedKey (int note, bool on) noexcept override { lit[(size_t) note] = on; }
    void clearPlayedKeys() noexcept override { lit.fill (false); }

    Core::Sequencer::Project* project = nullptr;
    std::shared_ptr<Core::Sequencer::Arrangement> main;
    std::array<LivePlaybackEngine::PreviewRequest, 128> bound {};
    // The parts every bound chord plays on other tracks.
    std::map<std::uint32_t, LivePlaybackEngine::ChildPart> childParts;
    std::array<bool, 128> lit {};
    // Just a non-null token: the methods above test the item's pointer and do not read what it
    // points to.
    std::shared_ptr<const void> childPartsOwner = std::make_shared<int> (0);
    int progressMode = 0;
    double progressLength = -1.0;
    bool busy = false;
    int zoneKey = -1;
    std::vector<int> selectedZoneKeys;
};

/** Equal events, with sample positions within one sample of each other (loop wraps and pattern
    steps in single precision round either way). */
::testing::AssertionResult nearlyEqual (const std::vector<Event>& actual, const std::vector<Event>& expected)
{
    // The sizes are compared first, so the loop can index both lists. It stops at the first
    // difference.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::abs (std::get<0> (actual[i]) - std::get<0> (expected[i])) <= 1
               && std::get<1> (actual[i]) == std::get<1> (expected[i])
               && std::get<2> (actual[i]) == std::get<2> (expected[i])
               && std::get<3> (actual[i]) == std::get<3> (expected[i]);
    if (same)
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure() << "got";
    for (const auto& [sample, channel, note, isOn] : actual)
        failure << " " << (isOn ? "on" : "off") << "(" << sample << ", " << note << ")";
    return failure;
}

class LivePlaybackEngineTest : public EngineFixture
{
protected:
    // The tracks are added before the manager is made, and the host is filled in before the live
    // engine handles its first block.
    LivePlaybackEngineTest()
    {
        liveHost.project = &project;
        liveHost.main = arrangement;
        master = addTrack (true);
        other = addTrack();
        makeManager();
        live.prepareToPlay (sampleRate);
    }

    /** One audio callback: transport, live engine, engines. Returns the live output and the
        engines' output, both with absolute sample positions. */
    std::pair<std::vector<Event>, std::vector<Event>> step (int numSamples = blockSize, juce::MidiBuffer input = {})
    {
        // Pending transport commands are applied first so that they count for this block. The live
        // engine must run before the manager, since notes it routes to a track have to reach that
        // track's engine within the same block.
        transport.processPendingCommands();
        const auto position = transport.processBlock (std::nullopt, numSamples, false);
        live.setPlaybackPosition (transport.getPositionInfo());
        live.processBlock (numSamples, input, position, manager.get());
        // The buffer that carried the input in now holds the live output.
        const auto liveEvents = eventsOf (input);

        audio.setSize (2, numSamples, false, false, true);
        audio.clear();
        manager->setPlaybackPosition (transport.getPositionInfo(), position);
        manager->processBlock (audio, {});
        const auto engineEvents = eventsOf (manager->getMidiOutputBuffer());
        // Moved on after both lists are read, so that their positions are relative to the start of
        // this block. In the second block an event at offset 10 is reported at blockSize + 10.
        elapsed += numSamples;
        return {liveEvents, engineEvents};
    }

    // Runs whole blocks until at least this many samples are done: 1000 samples in blocks of 400
    // take three blocks and cover 1200. The output of the track engines is dropped.
    std::vector<Event> liveRun (long samples, int numSamples = blockSize)
    {
        std::vector<Event> events;
        for (long done = 0; done < samples; done += numSamples)
            for (auto& event : step (numSamples).first)
                events.push_back (event);
        return events;
    }

    // Keeps note-ons and note-offs and leaves out other messages. Positions are offset by the
    // samples elapsed so far, so it has to be called before step moves that count on.
    std::vector<Event> eventsOf (const juce::MidiBuffer& buffer) const
    {
        std::vector<Event> events;
        for (const auto metadata : buffer)
            if (const auto message = metadata.getMessage(); message.isNoteOnOrOff())
                events.emplace_back (elapsed + metadata.samplePosition, message.getChannel(), message.getNoteNumber(),
                                     message.isNoteOn());
        return events;
    }

    // Messages at one sample keep the order in which they are listed, which matters for tests that
    // press and release at the same time.
    static juce::MidiBuffer input (std::initializer_list<std::pair<int, juce::MidiMessage>> messages)
    {
        juce::MidiBuffer buffer;
        for (const auto& [sample, message] : messages)
            buffer.addEvent (message, sample);
        return buffer;
    }

    std::shared_ptr<Core::Sequencer::Clip> chordClip (Core::Sequencer::Track& track, double at, int key)
    {
        return addClip (track, at, quarter, {{0.0, quarter, key}});
    }

    // The sequence has a note-on and no note-off, so the note rings until something stops the
    // chord. Two keys bound this way differ in their sequence alone; tests that switch between
    // chords give the second one another clipUid.
    LivePlaybackEngine::PreviewRequest boundTo (int key)
    {
        auto sequence = std::make_shared<juce::MidiMessageSequence>();
        sequence->addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0.0);
        return {arrangement->getUid(), master->getUid(), 1, -1.0, false, sequence, true};
    }

    /** A sequence of notes {start, length, key} in ticks, on channel 1. */
    static std::shared_ptr<juce::MidiMessageSequence>
    notesOf (const std::vector<std::tuple<double, double, int>>& notes)
    {
        auto sequence = std::make_shared<juce::MidiMessageSequence>();
        for (const auto& [start, length, key] : notes)
        {
            sequence->addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), start);
            sequence->addEvent (juce::MidiMessage::noteOff (1, key), start + length);
        }
        // Links each note-on to its note-off, so that a reader of the sequence can tell how long a
        // note lasts.
        sequence->updateMatchedPairs();
        return sequence;
    }

    // Puts the presses or releases of several keys at a single sample, which is what makes the
    // engine take them as one chord.
    static juce::MidiBuffer chord (int sample, std::initializer_list<int> keys, bool pressed = true)
    {
        juce::MidiBuffer buffer;
        for (const int key : keys)
            buffer.addEvent (pressed ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)
                                     : juce::MidiMessage::noteOff (1, key),
                             sample);
        return buffer;
    }

    /** A global up-arpeggio of eighths: each note lasts its 480-tick step (12000 samples). */
    std::shared_ptr<Core::Sequencer::Transform> addGlobalArpeggio()
    {
        const auto uid = project.createGlobalTransform<Core::Sequencer::Arpeggio::Transform> (notifying);
        return project.getTransform (uid).lock();
    }

    // Declared before the engine that is constructed on it, so that it also outlives the engine.
    LiveHost liveHost;
    LivePlaybackEngine live {liveHost};
    std::shared_ptr<Core::Sequencer::Track> master, other;
};

TEST_F (LivePlaybackEngineTest, SameClipTogglesOffAndAnotherReplacesIt)
{
    auto a = chordClip (*master, 0.0, 60);
    auto b = chordClip (*master, quarter, 64);

    live.playClip (arrangement->getUid(), a->getUid(), false);
    EXPECT_EQ (step().first, (std::vector<Event> {on (0, 60)}));

    live.playClip (arrangement->getUid(), a->getUid(), false);
    // The same request a second time is a stop. It lands in the second block, whose first sample
    // is blockSize.
    EXPECT_EQ (step().first, (std::vector<Event> {off (blockSize, 60)}));

    // With "Retrigger" the replacement starts at its own beginning.
    live.setRetrigger (true);
    live.playClip (arrangement->getUid(), a->getUid(), false);
    step();
    live.playClip (arrangement->getUid(), b->getUid(), false);
    const auto events = step().first;
    // This is the fourth step, so it starts at 3 * blockSize: the old note ends and the new one
    // begins at that same sample.
    EXPECT_NE (std::find (events.begin(), events.end(), off (3 * blockSize, 60)), events.end());
    EXPECT_NE (std::find (events.begin(), events.end(), on (3 * blockSize, 64)), events.end());
}

TEST_F (LivePlaybackEngineTest, AChordClipSoundsUntilItIsToggledOff)
{
    const auto uid = arrangement->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                              Core::Sequencer::ActionContext::allClear());
    for (const int key : {60, 64})
        arrangement->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, quarter},
                                                                   {.undoable = false, .newTransaction = false});
    master->attachClip (uid, 0.0, quarter, notifying);

    live.playClip (arrangement->getUid(), uid, false);
    EXPECT_EQ (step().first, (std::vector<Event> {on (0, 60), on (0, 64)}));
    // The notes are a quarter long, yet two quarters go by without an event: the chord is held
    // instead of ending with its notes.
    EXPECT_TRUE (liveRun (2 * samplesPerQuarter).empty());
    live.publishNow();
    EXPECT_EQ (live.getPlaybackProgress(), 1.0f);

    live.playClip (arrangement->getUid(), uid, false);
    // Two events, one release for each note of the chord. Their order is left open.
    EXPECT_EQ (step().first.size(), 2u);
}

TEST_F (LivePlaybackEngineTest, StopClipEndsThePreviewOnlyWithoutLatch)
{
    // Long enough for the note to be sounding still when stopClip is called, so that a release can
    // come from the stop alone.
    auto clip = addClip (*master, 0.0, 8 * quarter, {{0.0, 8 * quarter, 60}});

    for (const bool latch : {false, true})
    {
        SCOPED_TRACE (latch);
        live.setLatch (latch);
        step();
        live.playClip (arrangement->getUid(), clip->getUid(), false);
        step();
        live.stopClip (arrangement->getUid(), 12345);
        const auto events = step().first;
        // Without latch the release of the note is expected; with latch the block has to be empty.
        EXPECT_EQ (events.empty(), latch);
        // The latched pass leaves the note ringing, so a forced stop clears the engine before the
        // next pass or the end.
        live.requestStop (true);
        step();
    }
}

TEST_F (LivePlaybackEngineTest, AForcedStopDropsAPreviewAskedForBeforeIt)
{
    auto a = chordClip (*master, 0.0, 60);
    auto b = chordClip (*master, quarter, 64);

    // Both calls land between two blocks: the stop came last, so nothing starts.
    live.playClip (arrangement->getUid(), a->getUid(), false);
    live.requestStop (true);
    EXPECT_TRUE (step().first.empty());

    // A preview asked for after the stop still plays.
    live.requestStop (true);
    live.playClip (arrangement->getUid(), b->getUid(), false);
    // The first step took up one block, so the note starts at blockSize.
    EXPECT_EQ (step().first, (std::vector<Event> {on (blockSize, 64)}));
}

TEST_F (LivePlaybackEngineTest, QuantisedStartWaitsForTheNextGridStep)
{
    // 120 bpm at 48 kHz: a beat is 24000 samples, half a beat with chord duration choice 0.
    struct Case
    {
        bool toChordDuration;
        long expectedStart;
    };

    auto clip = chordClip (*master, 0.0, 60);

    // The request comes at sample 30000. With a grid of one beat the next step is 48000; with half
    // a beat, 12000 samples, it is 36000.
    for (const auto& c : {Case {false, 48000}, Case {true, 36000}})
    {
        SCOPED_TRACE (c.toChordDuration);
        // A new engine for each case, so that its count of samples starts at 0 together with the
        // loop.
        LivePlaybackEngine engine {liveHost};
        engine.prepareToPlay (sampleRate);
        engine.setPlayQuantize (true);
        engine.setQuantizeToChordDuration (c.toChordDuration);
        engine.setChordDurationBeats (LivePlaybackEngine::chordDurationForChoice (0));

        std::optional<long> started;
        // The transport is not moved on inside the loop, so the grid runs on the samples the
        // engine has processed.
        const auto position = transport.processBlock (std::nullopt, 500, false);
        for (long at = 0; at < 60000 && !started; at += 500)
        {
            // The request has to fall on a block start, which 30000 does as a multiple of 500.
            if (at == 30000)
                engine.playClip (arrangement->getUid(), clip->getUid(), false);
            juce::MidiBuffer midi;
            engine.setPlaybackPosition (transport.getPositionInfo());
            engine.processBlock (500, midi, position, manager.get());
            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                    started = at + metadata.samplePosition;
        }
        // If no note was heard within 60000 samples the optional is still empty, and the
        // comparison fails.
        EXPECT_EQ (started, c.expectedStart);
    }
}

TEST_F (LivePlaybackEngineTest, PreviewsRouteToTheirTracksEngine)
{
    // A clip on a main-arrangement track other than the master goes to that track's engine; a
    // master-track clip goes out as live MIDI.
    auto own = chordClip (*other, 0.0, 62);
    auto onMaster = chordClip (*master, quarter, 60);

    live.playClip (arrangement->getUid(), own->getUid(), false);
    auto [liveEvents, engineEvents] = step();
    EXPECT_TRUE (liveEvents.empty());
    // The output is searched instead of compared as a whole, so other events from the track
    // engines do not matter.
    EXPECT_NE (std::find (engineEvents.begin(), engineEvents.end(), on (0, 62)), engineEvents.end());

    live.requestStop (true);
    step();
    live.playClip (arrangement->getUid(), onMaster->getUid(), false);
    // The third block since the start, after one for the first preview and one for the stop.
    EXPECT_EQ (step().first, (std::vector<Event> {on (2 * blockSize, 60)}));

    // While the motion pop-up names a track, every item plays through that track's engine; a
    // change of that track stops the item.
    live.requestStop (true);
    step();
    live.setMotionPreviewTrackUid (other->getUid());
    step();
    live.playClip (arrangement->getUid(), onMaster->getUid(), false);
    std::tie (liveEvents, engineEvents) = step();
    EXPECT_TRUE (liveEvents.empty());
    // Three more blocks went by: the stop, the change of the preview track and this one, which
    // starts at 5 * blockSize.
    EXPECT_NE (std::find (engineEvents.begin(), engineEvents.end(), on (5 * blockSize, 60)), engineEvents.end());

    // Going back to 0 is a change of the track as well, so it ends the item without a stop
    // request.
    live.setMotionPreviewTrackUid (0);
    step();
    live.publishNow();
    EXPECT_EQ (live.getPlayingState(), LivePlaybackEngine::PlayingState {});
}

TEST_F (LivePlaybackEngineTest, AnItemWithoutPatternEndsByItselfAndIsPublished)
{
    // Records what observers are told, to show that one publish reports the start and a later one
    // the end.
    struct Watcher : LivePlaybackEngine::Observer
    {
        void onLivePlaybackChanged (std::uint32_t, std::uint32_t, std::uint32_t clipUid, int kind) override
        {
            calls.emplace_back (clipUid, kind);
        }
        std::vector<std::pair<std::uint32_t, int>> calls;
    } watcher;
    live.addObserver (&watcher);

    auto clip = chordClip (*master, 0.0, 60);
    live.playClip (arrangement->getUid(), clip->getUid(), false);
    step();
    live.publishNow();
    EXPECT_EQ (live.getPlayingState().clipUid, clip->getUid());
    EXPECT_GE (live.getPlaybackProgress(), 0.0f);

    // A quarter for the note and two blocks more, so that the run is certain to pass its end.
    const auto events = liveRun (samplesPerQuarter + 2 * blockSize);
    // The end of the note may be rounded to the sample before, so both positions are accepted.
    EXPECT_TRUE (std::any_of (events.begin(), events.end(),
                              [] (const Event& e)
                              { return e == off (samplesPerQuarter, 60) || e == off (samplesPerQuarter - 1, 60); }));
    live.publishNow();
    EXPECT_EQ (live.getPlayingState(), LivePlaybackEngine::PlayingState {});
    // Exactly two calls: the clip once it plays, then zeros for nothing playing. The blocks run in
    // between add no call.
    EXPECT_EQ (watcher.calls, (std::vector<std::pair<std::uint32_t, int>> {{clip->getUid(), 3}, {0u, 0}}));
    // The watcher is a local and goes away before the engine does, so it must not stay registered.
    live.removeObserver (&watcher);
}

TEST_F (LivePlaybackEngineTest, PlayedNotesPassThroughAndZeroLengthNotesVanish)
{
    // Note 62 is pressed and released at the same sample. Neither message comes out and its key is
    // not lit, while 60 is heard and stays lit because it is still held.
    const auto events = step (blockSize, input ({{10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)},
                                                 {20, juce::MidiMessage::noteOn (2, 62, (juce::uint8) 90)},
                                                 {20, juce::MidiMessage::noteOff (2, 62)}}))
                            .first;
    EXPECT_EQ (events, (std::vector<Event> {on (10, 60)}));
    EXPECT_TRUE (liveHost.lit[60]);
    EXPECT_FALSE (liveHost.lit[62]);

    // A zone-selection key is handed on once per press and never heard.
    liveHost.zoneKey = 40;
    EXPECT_TRUE (step (blockSize, input ({{0, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90)},
                                          {9, juce::MidiMessage::noteOff (1, 40)}}))
                     .first.empty());
    // One entry for a press and a release: the release is swallowed but does not select again.
    EXPECT_EQ (liveHost.selectedZoneKeys, (std::vector<int> {40}));
}

TEST_F (LivePlaybackEngineTest, BoundKeyPlaysWhileHeldOnAnyChannel)
{
    liveHost.bound[48] = boundTo (67);

    // Held on two channels, released once: still playing; released again: stopped.
    const auto pressed = step (blockSize, input ({{5, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)},
                                                  {6, juce::MidiMessage::noteOn (2, 48, (juce::uint8) 100)}}))
                             .first;
    // The first press starts the chord at its own sample. The press on the second channel counts
    // as another hold of the same key.
    EXPECT_EQ (pressed.front(), on (5, 67));
    EXPECT_TRUE (step (blockSize, input ({{0, juce::MidiMessage::noteOff (1, 48)}})).first.empty());
    // The third block starts at 2 * blockSize, and the chord ends at offset 3, where the last hold
    // is let go.
    EXPECT_EQ (step (blockSize, input ({{3, juce::MidiMessage::noteOff (2, 48)}})).first,
               (std::vector<Event> {off (2 * blockSize + 3, 67)}));

    // An unreadable binding starts nothing, and the key is never heard.
    liveHost.busy = true;
    EXPECT_TRUE (step (blockSize, input ({{0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)}})).first.empty());
}

TEST_F (LivePlaybackEngineTest, AKeyLetGoWhileUnboundIsNotCountedAsHeld)
{
    liveHost.bound[48] = boundTo (67);
    liveHost.bound[50] = boundTo (71);
    step (blockSize, input ({{0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)}}));

    // 48 is unbound while held, so its release passes through; then it is bound again.
    const auto saved = liveHost.bound[48];
    liveHost.bound[48] = {};
    // The engine is told after each change of the bindings, so that it can drop what it remembered
    // about keys that are no longer bound.
    live.boundKeysChanged();
    step (blockSize, input ({{0, juce::MidiMessage::noteOff (1, 48)}}));
    liveHost.bound[48] = saved;
    live.boundKeysChanged();
    step();

    step (blockSize, input ({{0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)}}));
    const long at = elapsed;
    // Had the first press still been counted, one release would leave the key held and the note
    // would go on ringing.
    EXPECT_EQ (step (blockSize, input ({{4, juce::MidiMessage::noteOff (1, 48)}})).first,
               (std::vector<Event> {off (at + 4, 67)}));
}

TEST_F (LivePlaybackEngineTest, LatchedBoundKeyStopsOnSecondPress)
{
    liveHost.bound[48] = boundTo (67);
    live.setLatch (true);
    step();

    const auto press = [] { return input ({{0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)}}); };
    EXPECT_EQ (step (blockSize, press()).first, (std::vector<Event> {on (blockSize, 67)}));
    EXPECT_TRUE (step (blockSize, input ({{0, juce::MidiMessage::noteOff (1, 48)}})).first.empty());
    // The first press starts the chord, the release in the next block is ignored, and this second
    // press ends it in the fourth block.
    EXPECT_EQ (step (blockSize, press()).first, (std::vector<Event> {off (3 * blockSize, 67)}));
}

TEST_F (LivePlaybackEngineTest, PlayedChordArpeggiatesThroughTheGlobalMotionWhileHeld)
{
    live.observeProject (project);
    addGlobalArpeggio();
    live.publishNow();

    // Three notes at one sample form one chord: none of them is heard as played.
    EXPECT_TRUE (step (blockSize, chord (10, {60, 64, 67})).first.empty());
    // Stands in for the message thread. The block above took in the held notes; the pattern is
    // built from them here and can be played from the next block on.
    live.buildPerformanceNow();
    live.publishNow();

    // The pattern starts on the next block and loops every three steps.
    const auto played = liveRun (4 * 12000);
    std::vector<Event> ons;
    std::copy_if (played.begin(), played.end(), std::back_inserter (ons),
                  [] (const Event& e) { return std::get<3> (e); });
    ASSERT_GE (ons.size(), 4u);
    const long start = std::get<0> (ons[0]);
    EXPECT_EQ (start, blockSize);
    // One step is 480 ticks. At 120 bpm and 48 kHz a quarter of 960 ticks is 24000 samples, so a
    // step is 12000. The fourth step, at 36000, is back on the first note.
    EXPECT_TRUE (
        nearlyEqual (std::vector<Event> (ons.begin(), ons.begin() + 4),
                     {on (start, 60), on (start + 12000, 64), on (start + 24000, 67), on (start + 36000, 60)}));
    live.publishNow();
    EXPECT_EQ (live.getPlayingState().kind, (int) LivePlaybackEngine::performance);

    // Releasing every note ends the pattern at once; the releases are not heard either.
    const long at = elapsed;
    const auto released = step (blockSize, chord (0, {60, 64, 67}, false)).first;
    // The run above went past four steps, so the fifth is sounding, which is 64 again. That is the
    // one note to end; the three releases as such do not come out.
    EXPECT_EQ (released, (std::vector<Event> {off (at, 64)}));
    EXPECT_TRUE (liveRun (2 * 12000).empty());
}

TEST_F (LivePlaybackEngineTest, PlayedNotesPassThroughWithoutAnEffectiveMotion)
{
    // The motion exists before the engine looks at the project.
    const auto arpeggio = addGlobalArpeggio();
    live.observeProject (project);

    struct Case
    {
        const char* name;
        bool bypassed, chordsOnly, armed;
    };

    for (const auto& c : {Case {"bypassed", true, false, false}, Case {"chords only", false, true, false},
                          Case {"armed track", false, false, true}})
    {
        SCOPED_TRACE (c.name);
        // All three settings are written in each pass, so a case does not inherit what the one
        // before it switched on.
        arpeggio->getProperties().set (Core::Sequencer::Transform::bypassKey, c.bypassed,
                                       Core::Sequencer::ActionContext::allClear());
        live.setChordsOnly (c.chordsOnly);
        manager->setArmedTrackUid (c.armed ? other->getUid() : 0);
        live.publishNow();
        step();

        const long at = elapsed;
        EXPECT_EQ (step (blockSize, chord (3, {60, 64})).first,
                   (std::vector<Event> {on (at + 3, 60), on (at + 3, 64)}));
        // Building at this point must not turn notes that already went through into a pattern; the
        // releases below are still expected at their own samples.
        live.buildPerformanceNow();
        EXPECT_EQ (step (blockSize, chord (0, {60, 64}, false)).first,
                   (std::vector<Event> {off (at + blockSize, 60), off (at + blockSize, 64)}));
    }

    // A note that passed through before the motion became effective still gets its release heard.
    arpeggio->getProperties().set (Core::Sequencer::Transform::bypassKey, true,
                                   Core::Sequencer::ActionContext::allClear());
    live.setChordsOnly (false);
    manager->setArmedTrackUid (0);
    live.publishNow();
    step();
    EXPECT_EQ (step (blockSize, chord (0, {62})).first.size(), 1u);
    // The motion becomes effective while 62 is held. Had its release been taken for the pattern,
    // the note would hang in whatever plays it.
    arpeggio->getProperties().set (Core::Sequencer::Transform::bypassKey, false,
                                   Core::Sequencer::ActionContext::allClear());
    live.publishNow();
    const long at = elapsed;
    EXPECT_EQ (step (blockSize, chord (0, {62}, false)).first, (std::vector<Event> {off (at, 62)}));
}

TEST_F (LivePlaybackEngineTest, UndoAndRedoOfAGlobalMotionsCreationDecideWhatPlayedNotesGoThrough)
{
    live.observeProject (project);
    const auto createArpeggio = [this]
    {
        // The default context makes the creation something that undo can take back, which the
        // steps below depend on.
        const auto uid =
            project.createGlobalTransform<Core::Sequencer::Arpeggio::Transform> (Core::Sequencer::ActionContext {});
        return project.getTransform (uid).lock();
    };
    // What a held chord plays as: a performance, or the notes passed through.
    const auto play = [this]
    {
        // Publishing first lets the engine see the motion as it stands after the last edit, undo
        // or redo. The kind is read while the chord is still held, as releasing it ends the
        // performance.
        live.publishNow();
        step (blockSize, chord (0, {60, 64}));
        live.buildPerformanceNow();
        step();
        live.publishNow();
        const auto kind = live.getPlayingState().kind;
        // Leaves nothing held or sounding, so that the next call starts from the same state.
        step (blockSize, chord (0, {60, 64}, false));
        step();
        return kind;
    };
    constexpr int performance = LivePlaybackEngine::performance, none = LivePlaybackEngine::none;

    // The first motion: undone, the undo history still holds it, but the project has no motion.
    createArpeggio();
    EXPECT_EQ (play(), performance);
    undoManager.undo();
    EXPECT_EQ (play(), none);
    undoManager.redo();
    EXPECT_EQ (play(), performance);

    // A bypassed motion replaces it; undone, the former motion is back and plays.
    createArpeggio()->getProperties().set (Core::Sequencer::Transform::bypassKey, true,
                                           Core::Sequencer::ActionContext::allClear());
    EXPECT_EQ (play(), none);
    undoManager.undo();
    EXPECT_EQ (play(), performance);
    undoManager.redo();
    EXPECT_EQ (play(), none);
}

TEST_F (LivePlaybackEngineTest, APatternBuiltAfterItsNotesWereReleasedNeverPlays)
{
    live.observeProject (project);
    addGlobalArpeggio();
    live.publishNow();

    step (blockSize, chord (0, {60, 64}));
    step (blockSize, chord (0, {60, 64}, false));
    // The chord is already gone when the pattern gets built. The run after it lasts a full step,
    // long enough for a late pattern to show itself.
    live.buildPerformanceNow();
    EXPECT_TRUE (liveRun (12000).empty());
    live.publishNow();
    EXPECT_EQ (live.getPlayingState(), LivePlaybackEngine::PlayingState {});
}

TEST_F (LivePlaybackEngineTest, LatchedPerformanceKeepsPlayingAndTheNextChordReplacesIt)
{
    live.observeProject (project);
    addGlobalArpeggio();
    live.setLatch (true);
    live.publishNow();
    step();

    step (blockSize, chord (0, {60, 64}));
    live.buildPerformanceNow();
    step();
    step (blockSize, chord (0, {60, 64}, false));
    // Runs for three steps after the release. Hearing 64 here means that the pattern went on past
    // its first note without any key being held.
    const auto latched = liveRun (3 * 12000);
    EXPECT_TRUE (std::any_of (latched.begin(), latched.end(), [] (const Event& e) { return std::get<2> (e) == 64; }));

    // A chord after the release starts a new latched set: only its own notes sound.
    step (blockSize, chord (0, {62}));
    live.buildPerformanceNow();
    const auto replaced = liveRun (3 * 12000);
    std::set<int> keys;
    for (const auto& e : replaced)
        if (std::get<3> (e))
            keys.insert (std::get<2> (e));
    // Compares the whole set: if the new note had been added to the latched chord, 60 and 64 would
    // be in it too.
    EXPECT_EQ (keys, (std::set<int> {62}));
}

TEST_F (LivePlaybackEngineTest, ReleasingOneBoundKeyAndPressingAnotherAtOneSampleSwitchesDirectly)
{
    // Both chords hold 60 for four beats; a direct switch lets it ring on without a new attack.
    liveHost.bound[48] = boundTo (0);
    // Replaces the placeholder sequence with notes that have an end, which is why openEnded is
    // cleared as well.
    liveHost.bound[48].sequence = notesOf ({{0.0, 4 * quarter, 60}, {0.0, 4 * quarter, 64}});
    liveHost.bound[48].openEnded = false;
    liveHost.bound[50] = liveHost.bound[48];
    liveHost.bound[50].clipUid = 2;
    liveHost.bound[50].sequence = notesOf ({{0.0, 4 * quarter, 60}, {0.0, 4 * quarter, 67}});

    EXPECT_EQ (step (blockSize, chord (0, {48})).first, (std::vector<Event> {on (0, 60), on (0, 64)}));

    juce::MidiBuffer switchKeys;
    // The release comes first in the buffer, so for a moment no key is held although both messages
    // share sample 100.
    switchKeys.addEvent (juce::MidiMessage::noteOff (1, 48), 100);
    switchKeys.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 100);
    const auto switched = step (blockSize, switchKeys).first;
    // Key 60 belongs to both chords, so it gets neither a release nor a new attack; 64 and 67 are
    // what differs.
    EXPECT_EQ (switched, (std::vector<Event> {off (blockSize + 100, 64), on (blockSize + 100, 67)}));

    // Unbinding every key stops the bound chord.
    liveHost.bound = {};
    const auto unbound = step().first;
    EXPECT_EQ (unbound.size(), 2u);
    live.publishNow();
    EXPECT_EQ (live.getPlayingState(), LivePlaybackEngine::PlayingState {});
}

TEST_F (LivePlaybackEngineTest, UnderQuantiseAReleasedBoundChordPlaysUntilTheNextOneStarts)
{
    // 120 bpm at 48 kHz: the grid is one beat, 24000 samples.
    liveHost.bound[48] = boundTo (67);
    liveHost.bound[50] = boundTo (71);
    liveHost.bound[50].clipUid = 2;
    liveHost.bound[52] = boundTo (72);
    liveHost.bound[52].clipUid = 3;
    live.setPlayQuantize (true);
    step();

    const auto keys = [] (int sample, std::initializer_list<std::pair<int, bool>> presses)
    {
        juce::MidiBuffer buffer;
        for (const auto& [key, pressed] : presses)
            buffer.addEvent (pressed ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)
                                     : juce::MidiMessage::noteOff (1, key),
                             sample);
        return buffer;
    };
    const auto until = [this] (long sample)
    {
        std::vector<Event> events;
        // Runs blocks that end at or before the given sample. With a beat plus blockSize as the
        // target, the last block starts no later than the beat and so contains it.
        while (elapsed + blockSize <= sample)
            for (const auto& e : step().first)
                events.push_back (e);
        return events;
    };

    step (blockSize, keys (0, {{48, true}}));
    EXPECT_EQ (until (24000 + blockSize), (std::vector<Event> {on (24000, 67)}));

    // Let go of 48 and press 50 at one sample: 48's chord plays on until 50's starts on the beat.
    EXPECT_TRUE (step (blockSize, keys (10, {{48, false}, {50, true}})).first.empty());
    // Nothing happened in between: the released chord ends and the new one starts on the same
    // beat, without a gap or an overlap.
    EXPECT_EQ (until (48000 + blockSize), (std::vector<Event> {off (48000, 67), on (48000, 71)}));

    // Switching to 52 and letting it go before its beat leaves no key held: 50's chord stops.
    step (blockSize, keys (10, {{50, false}, {52, true}}));
    const long at = elapsed;
    // A stop is not held back to the grid: the chord of 50 ends at the very sample where the last
    // key is let go.
    EXPECT_EQ (step (blockSize, keys (20, {{52, false}})).first, (std::vector<Event> {off (at + 20, 71)}));
    // Runs past the beat on which 52 would have started, to show that the waiting chord was
    // dropped as well.
    EXPECT_TRUE (until (72000 + blockSize).empty());
}

TEST_F (LivePlaybackEngineTest, BoundChordPlaysItsChildPartsOnTheirTracks)
{
    live.observeArrangement (arrangement);
    liveHost.bound[48] = boundTo (67);

    struct Case
    {
        bool loops;
        std::vector<Event> expected;
    };

    // A held part plays once; a looping part repeats at the chord's length (480 ticks here).
    for (const auto& c : {Case {false, {on (0, 62), off (6000, 62)}},
                          Case {true, {on (0, 62), off (6000, 62), on (12000, 62), off (18000, 62)}}})
    {
        SCOPED_TRACE (c.loops);
        liveHost.childParts[other->getUid()] = {notesOf ({{0.0, 240.0, 62}}), c.loops};
        // Mode 2 makes the host name the part's track for the progress, while mode 1 leaves that
        // track at 0.
        liveHost.progressMode = c.loops ? 2 : 1;
        liveHost.progressLength = 480.0;

        const long at = elapsed;
        std::vector<Event> onTrack;
        auto [liveEvents, engineEvents] = step (blockSize, chord (0, {48}));
        EXPECT_EQ (liveEvents, (std::vector<Event> {on (at, 67)}));
        // Collects 40 blocks, counting the one with the key press. They have to reach past 18000
        // samples but not to 24000, where a looping part would start for a third time; keep this
        // in mind when changing the block size.
        for (int i = 0; i < 40; ++i)
        {
            for (const auto& e : engineEvents)
                if (std::get<2> (e) == 62)
                    onTrack.emplace_back (std::get<0> (e) - at, std::get<1> (e), std::get<2> (e), std::get<3> (e));
            engineEvents = step().second;
        }
        EXPECT_TRUE (nearlyEqual (onTrack, c.expected));

        live.publishNow();
        EXPECT_GE (live.getPlaybackProgress(), 0.0f);
        // Letting go of the key ends the chord, so the next case can press it afresh.
        step (blockSize, chord (0, {48}, false));
        step();
    }
}

TEST_F (LivePlaybackEngineTest, AudioPathDoesNotAllocateWithPreviewAndInputPlaying)
{
    auto clip = addClip (*other, 0.0, 8 * quarter, {{0.0, 8 * quarter, 60}, {quarter, quarter, 64}});
    liveHost.bound[48] = boundTo (67);
    // The preview is started before counting, since a request is allowed to allocate and the
    // blocks are not.
    live.playClip (arrangement->getUid(), clip->getUid(), false);
    step();

    const juce::MidiMessage messages[] {juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90),
                                        juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90),
                                        juce::MidiMessage::noteOff (1, 72), juce::MidiMessage::noteOff (1, 48)};
    const auto position = transport.processBlock (std::nullopt, blockSize, false);
    juce::MidiBuffer block;
    // Reserved ahead of the counter. Clearing the buffer keeps this storage, so adding four short
    // messages per block needs no more memory.
    block.ensureSize (4096);

    // Counts from here on, after the messages, the position and the buffer have been made.
    const Quorel::Testing::ScopedAllocationCounter counter;
    for (int i = 0; i < 8; ++i)
    {
        block.clear();
        block.addEvent (messages[0], 0);
        // Key 48 is bound, so each block starts and ends a bound chord, while 72 takes the path of
        // a note that is played through.
        block.addEvent (messages[1], 7);
        block.addEvent (messages[2], 300);
        block.addEvent (messages[3], 400);
        live.processBlock (blockSize, block, position, manager.get());
    }
    EXPECT_EQ (counter.getCount(), 0);
}

TEST_F (LivePlaybackEngineTest, AudioPathDoesNotAllocateWhileAPerformancePlays)
{
    live.observeProject (project);
    live.observeArrangement (arrangement);
    addGlobalArpeggio();
    live.publishNow();
    // The pattern is built and has begun to play before the counter exists, so building it is not
    // part of the count.
    step (blockSize, chord (0, {60, 64, 67}));
    live.buildPerformanceNow();
    step();

    // Each block adds a note to the chord and takes it away again, and carries a controller.
    const auto position = transport.processBlock (std::nullopt, blockSize, false);
    juce::MidiBuffer block;
    block.ensureSize (4096);
    // Guards against an empty success: without any note-on, a count of zero allocations would say
    // little.
    long played = 0;

    const Quorel::Testing::ScopedAllocationCounter counter;
    for (int i = 0; i < 64; ++i)
    {
        block.clear();
        block.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 5);
        block.addEvent (juce::MidiMessage::controllerEvent (1, 1, i), 100);
        block.addEvent (juce::MidiMessage::noteOff (1, 72), 300);
        // Part of the audio path too, so it is called inside the counted stretch.
        live.setPlaybackPosition (transport.getPositionInfo());
        live.processBlock (blockSize, block, position, manager.get());
        for (const auto metadata : block)
            played += metadata.getMessage().isNoteOn() ? 1 : 0;
    }
    EXPECT_EQ (counter.getCount(), 0);
    EXPECT_GT (played, 0);
}

// The audio thread plays changing chords while the message thread edits the motion, builds the
// patterns, adds tracks and reads the progress: the motion is only ever run on the message thread.
TEST_F (LivePlaybackEngineTest, PerformancesRunWhileTheMessageThreadEditsTheMotion)
{
    live.observeProject (project);
    live.observeArrangement (arrangement);
    const auto arpeggio = addGlobalArpeggio();
    live.publishNow();
    // A performance is playing before the edits start.
    step (blockSize, chord (0, {60, 64, 67}));
    live.buildPerformanceNow();
    step();

    // Worked out before the thread starts, so the two threads do not share the transport.
    const auto position = transport.processBlock (std::nullopt, blockSize, false);
    // These two are used by both threads, which is why they are atomic; the MIDI block belongs to
    // the audio thread alone.
    std::atomic<bool> done {false};
    std::atomic<int> played {0};
    std::thread audioThread (
        [&]
        {
            juce::MidiBuffer block;
            block.ensureSize (4096);
            for (int i = 0; i < 400; ++i)
            {
                block.clear();
                const int key = 60 + i % 5;
                block.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), 0);
                // One press in three is released. Over 15 blocks each of the five keys is pressed
                // three times and let go once, so the held chord keeps changing.
                if (i % 3 == 0)
                    block.addEvent (juce::MidiMessage::noteOff (1, key), 200);
                live.processBlock (blockSize, block, position, manager.get());
                for (const auto metadata : block)
                    played += metadata.getMessage().isNoteOn() ? 1 : 0;
            }
            done.store (true);
        });

    // Goes on until the audio thread has finished, so that edits and builds overlap with its
    // blocks for as long as possible.
    for (int i = 0; !done.load(); ++i)
    {
        // Steps through the values 9 to 12, so each pass changes the pattern that is built next.
        arpeggio->getProperties().set (Core::Sequencer::Arpeggio::Transform::stepSizeKey, 9 + i % 4,
                                       Core::Sequencer::ActionContext::allClear());
        live.buildPerformanceNow();
        live.publishNow();
        live.getPlaybackProgress();
        // Tracks are added in the first four passes alone, which keeps their number small however
        // long the loop runs.
        if (i < 4)
            addTrack();
    }
    // The thread works on locals of this test through references, so it has to end before they go
    // out of scope. After the join, the calls below have no audio thread beside them.
    audioThread.join();
    live.buildPerformanceNow();
    live.publishNow();

    EXPECT_GT (played.load(), 0) << "the performances sounded while they were rebuilt";
}

} // namespace
} // namespace Quorel::Playback::Testing
