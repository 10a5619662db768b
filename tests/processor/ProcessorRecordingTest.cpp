#include "playback/engine/PlaybackEngineManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngine.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Note.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/Transform.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/Humanize.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

using Transport = ::Quorel::Playback::Transport;
using MidiTrackRecorder = ::Quorel::Playback::MidiTrackRecorder;

constexpr int blockSize = 512;
constexpr double rate = 48000.0;

/** The framework tells the standalone application by its application factory. */
using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

/** A standalone processor at 120 bpm in 4/4 (its own clock), prepared for stereo blocks. */
struct StandaloneProcessor
{
    StandaloneProcessor()
    {
        {
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        processor->prepareToPlay (rate, blockSize);
        set ("bpm", 120);
        midi.ensureSize (4096);
        render (1);
    }

    void set (const char* id, int value)
    {
        processor->getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** Renders blocks; returns the peak of channel 0 over them. */
    float render (int blocks)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
        }
        return peak;
    }

    /** Delivers what the transport and the recorders posted to the message thread, and the calls
        those posted in turn. */
    void dispatch()
    {
        processor->getTransport().dispatchPendingNotifications();
        processor->getTrackRecorder().getRecorder().dispatchPendingRecording();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    unsigned int masterTrackUid() const { return processor->getMainArrangement()->getMasterTrack()->getId(); }

    std::unique_ptr<PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
};

TEST (ProcessorRecordingTest, TheMetronomeSwitchClicksOnEveryBeatWhilePlaying)
{
    for (const int enabled : {1, 0})
    {
        SCOPED_TRACE (enabled);
        StandaloneProcessor standalone;
        standalone.set ("metronome_enabled", enabled);
        standalone.processor->startTransport();

        // Two seconds: four beats at 120 bpm.
        const float peak = standalone.render ((int) (2.0 * rate / blockSize));
        EXPECT_TRUE (standalone.processor->getTransport().isPlaying());
        EXPECT_EQ (peak > 0.1f, enabled == 1);
        EXPECT_EQ (standalone.processor->getMetronome().getMode(), enabled == 1 ? 2 : 1);
    }
}

TEST (ProcessorRecordingTest, TheCaptureSwitchStartsAndStopsTheCapture)
{
    StandaloneProcessor standalone;
    auto& capture = standalone.processor->getMidiCapture();
    EXPECT_FALSE (capture.isRecording());

    standalone.set ("capture_midi", 1);
    standalone.render (2);
    EXPECT_TRUE (capture.isRecording());

    standalone.set ("capture_midi", 0);
    standalone.render (2);
    capture.dispatchPendingRecording();
    EXPECT_FALSE (capture.isRecording());
    // Only the playback engines produce output MIDI, so there is nothing to hand out here.
    EXPECT_EQ (standalone.processor->getRecording(), nullptr);
}

TEST (ProcessorRecordingTest, AnArmedStartSnapsToTheBarAndCountsIn)
{
    struct Case
    {
        double position;
        int gridSize;
        double expected;
    };
    constexpr Case cases[] = {{5.3, 0, 4.0}, {4.0005, 0, 4.0005}, {5.3, -1, 4.0}, {7.5, -1, 6.0}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << row.position << " grid " << row.gridSize);
        StandaloneProcessor standalone;
        standalone.set ("grid_size", row.gridSize);
        auto& transport = standalone.processor->getTransport();
        transport.setTransportPosition (row.position);
        standalone.render (1);

        standalone.processor->armRecording (standalone.masterTrackUid());
        EXPECT_EQ (standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::armed);
        standalone.processor->startTransport();
        standalone.render (1);

        EXPECT_TRUE (transport.isPlaying());
        EXPECT_NEAR (transport.getCurrentPositionInQuarterNotes(), row.expected, 1.0e-9);
        EXPECT_EQ (standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::waitingForCountIn);
    }
}

TEST (ProcessorRecordingTest, KeysPlayedAfterTheCountInAreRecordedUntilTheTransportStops)
{
    StandaloneProcessor standalone;
    auto& recorder = standalone.processor->getTrackRecorder();
    standalone.processor->armRecording (standalone.masterTrackUid());
    standalone.processor->startTransport();

    // One bar of count-in at 120 bpm lasts two seconds.
    standalone.render ((int) (2.1 * rate / blockSize));
    ASSERT_EQ (recorder.getState(), MidiTrackRecorder::recording);

    standalone.processor->getKeyboardState().noteOn (1, 60, 0.8f);
    standalone.render (4);
    standalone.processor->getKeyboardState().noteOff (1, 60, 0.0f);
    standalone.render (4);

    const std::unique_ptr<juce::MidiMessageSequence> take (recorder.getRecorder().getRecordedSequence());
    ASSERT_NE (take, nullptr);
    ASSERT_EQ (take->getNumEvents(), 2);
    EXPECT_EQ (take->getEventPointer (0)->message.getNoteNumber(), 60);
    // Absolute ticks: the key came a little after the bar line at 0.
    EXPECT_GT (take->getEventTime (0), 0.0);
    EXPECT_LT (take->getEventTime (0), 0.5 * 960.0);

    standalone.processor->getTransport().stop (Transport::StopSource::User);
    standalone.render (1);
    standalone.dispatch();
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::stopping);
    standalone.render (1);
    standalone.dispatch();
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (recorder.getRecordingTrackUid(), 0u);
}

TEST (ProcessorRecordingTest, StoppingDuringTheCountInDisarmsWithoutATake)
{
    StandaloneProcessor standalone;
    auto& recorder = standalone.processor->getTrackRecorder();
    standalone.processor->armRecording (standalone.masterTrackUid());
    standalone.processor->startTransport();
    standalone.render (10);
    ASSERT_EQ (recorder.getState(), MidiTrackRecorder::waitingForCountIn);

    standalone.processor->getTransport().stop (Transport::StopSource::User);
    standalone.render (1);
    standalone.dispatch();
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (recorder.getRecordingTrackUid(), 0u);

    // Not armed any more: the next start plays at once.
    standalone.processor->startTransport();
    standalone.render (1);
    EXPECT_TRUE (standalone.processor->getTransport().isPlaying());
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::idle);
}

// The take holds what the live engine plays: a key the keys lock moves is recorded where it
// sounds, and a zone-selection key is not recorded at all.
TEST (ProcessorRecordingTest, ATakeThroughTheKeysLockHoldsTheRemappedNotesWithoutZoneKeys)
{
    StandaloneProcessor standalone;
    auto& processor = *standalone.processor;
    processor.getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    standalone.set ("global_keys_lock_type", ::Quorel::Playback::KeysLock::scaleNotesMapped);
    standalone.set ("global_keys_lock_power", 1);
    // The keyboard marks the zone-selection keys from 36 on.
    constexpr int zoneKey = 36;
    processor.getKeyboardStateManager().setKeyState (zoneKey, KeyboardStateManager::bindZoneSelectorOwner, true);
    standalone.render (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    auto& recorder = processor.getTrackRecorder();
    processor.armRecording (standalone.masterTrackUid());
    processor.startTransport();
    standalone.render ((int) (2.1 * rate / blockSize));
    ASSERT_EQ (recorder.getState(), MidiTrackRecorder::recording);

    // C sharp lies off the scale: the lock plays C.
    for (const int key : {61, zoneKey})
        processor.getKeyboardState().noteOn (1, key, 0.8f);
    standalone.render (4);
    for (const int key : {61, zoneKey})
        processor.getKeyboardState().noteOff (1, key, 0.0f);
    standalone.render (4);

    const std::unique_ptr<juce::MidiMessageSequence> take (recorder.getRecorder().getRecordedSequence());
    std::vector<std::pair<int, bool>> notes;
    for (const auto* event : *take)
        if (event->message.isNoteOnOrOff())
            notes.emplace_back (event->message.getNoteNumber(), event->message.isNoteOn());
    EXPECT_EQ (notes, (std::vector<std::pair<int, bool>> {{60, true}, {60, false}}));

    // The lock's switches are kept in the shared preferences; leave them as a fresh install has them.
    standalone.set ("global_keys_lock_power", 0);
    standalone.set ("global_keys_lock_type", 0);
    standalone.render (1);
}

TEST (ProcessorRecordingTest, ClickingRecordingAndCapturingAllocateNothing)
{
    StandaloneProcessor standalone;
    standalone.set ("metronome_enabled", 1);
    standalone.set ("capture_midi", 1);
    standalone.processor->armRecording (standalone.masterTrackUid());
    standalone.processor->startTransport();
    standalone.render ((int) (2.1 * rate / blockSize));
    ASSERT_EQ (standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::recording);

    for (int note = 60; note < 64; ++note)
        standalone.processor->getKeyboardState().noteOn (1, note, 0.8f);

    const Testing::ScopedAllocationCounter allocations;
    const float peak = standalone.render (200);
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_GT (peak, 0.1f);
}

//==============================================================================
// Recording into a track of the main arrangement.

using Core::Sequencer::ActionContext;
constexpr auto quiet = ActionContext::notifyOnly();

/** A track with a chord clip inside the take's range and a clip across its end. */
struct TakeFixture
{
    explicit TakeFixture (bool detached)
    {
        standalone.set ("grid_size", 0);
        auto* main = standalone.processor->getMainArrangement();
        trackUid = main->createTrack ({false, "Keys", "", detached}, quiet);
        track = main->getTrack (trackUid);

        // Bar 1, beats 1-2: a chord note that lasts to the end of its clip.
        innerUid = addClip (1920.0, 960.0, {{64, 0.0, -1.0}}, true);
        // Bars 2-3, across the range end at 7680: one note inside the range, one after it.
        acrossUid = addClip (6720.0, 1920.0, {{67, 0.0, 480.0}, {69, 1200.0, 240.0}});
    }

    struct NoteRow
    {
        std::uint8_t key;
        double start, length;
    };

    unsigned int addClip (double start, double length, std::vector<NoteRow> notes, bool chord = false)
    {
        auto* main = standalone.processor->getMainArrangement();
        const auto uid = main->createNoteSequenceClip ("clip", chord, quiet);
        for (const auto& note : notes)
            main->getClip (uid)->getNoteSequence()->createNote ({note.key, 100, note.start, note.length},
                                                                {.undoable = false, .newTransaction = false});
        track->attachClip (uid, start, length, quiet);
        return uid;
    }

    /** Records from quarter note 1.5 to just past 6.2 at 120 bpm, with key 60 held from about 2.8
        to 3.6, then stops the transport and delivers the take. */
    void recordTake()
    {
        auto& transport = standalone.processor->getTransport();
        transport.setTransportPosition (1.5);
        standalone.render (1);
        standalone.processor->armRecording (trackUid);
        transport.start (0.0);

        // 512 samples at 48 kHz and 120 bpm advance 0.02133 quarter notes.
        standalone.render (60);
        standalone.processor->getKeyboardState().noteOn (1, 60, 0.8f);
        standalone.render (40);
        standalone.processor->getKeyboardState().noteOff (1, 60, 0.0f);
        standalone.render (121);

        transport.stop (Transport::StopSource::User);
        for (int i = 0; i < 3; ++i)
        {
            standalone.render (1);
            standalone.dispatch();
        }
    }

    StandaloneProcessor standalone;
    unsigned int trackUid = 0, innerUid = 0, acrossUid = 0;
    std::shared_ptr<Core::Sequencer::Track> track;
};

TEST (ProcessorRecordingTest, ATakeBecomesOneRecordedClipOnTheGridWithTheClipsItCovers)
{
    TakeFixture fixture (true);
    fixture.recordTake();

    auto* main = fixture.standalone.processor->getMainArrangement();
    EXPECT_EQ (fixture.standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::idle);

    const auto clips = fixture.track->getClipUids();
    ASSERT_EQ (clips.size(), 2u);
    const auto recorded = main->getClip (clips[0]);
    ASSERT_NE (recorded, nullptr);
    EXPECT_EQ (recorded->getName(), "Recorded");
    EXPECT_DOUBLE_EQ (fixture.track->getClipStart (clips[0]), 0.0);
    EXPECT_DOUBLE_EQ (fixture.track->getClipLength (clips[0]), 7680.0);

    // The part of the crossing clip after the range stays, with its own note.
    EXPECT_DOUBLE_EQ (fixture.track->getClipStart (clips[1]), 7680.0);
    EXPECT_DOUBLE_EQ (fixture.track->getClipLength (clips[1]), 960.0);
    EXPECT_EQ (main->getClip (fixture.innerUid), nullptr);
    EXPECT_EQ (main->getClip (fixture.acrossUid), nullptr);

    std::map<int, std::pair<double, double>> notes;
    for (const auto& note : recorded->getNoteSequence()->getSortedNotes())
        notes[note->key] = {note->start, note->length};

    ASSERT_EQ (notes.size(), 3u) << "the played key, the chord note and the crossing clip's inner note";
    // Played at about quarter note 2.78 for about 0.85 quarter notes.
    EXPECT_NEAR (notes[60].first, 2.78 * 960.0, 30.0);
    EXPECT_NEAR (notes[60].second, 0.85 * 960.0, 30.0);
    // A note lasting to its clip's end ends with that clip, not with the recorded one.
    EXPECT_EQ (notes[64], std::make_pair (1920.0, 960.0));
    EXPECT_EQ (notes[67], std::make_pair (6720.0, 480.0));

    using Humanize = Core::Sequencer::Humanize::Transform;
    const auto humanize = recorded->getNoteSequence()->getAttachedTransformOfType (typeid (Humanize), true).lock();
    ASSERT_NE (humanize, nullptr);
    EXPECT_EQ (humanize->getProperties().get<int> (Humanize::modeKey, 0), Humanize::modeQuantize);
    EXPECT_EQ (humanize->getProperties().get<int> (Humanize::resolutionKey, 0), 12);

    // The whole take is one undo step.
    EXPECT_EQ (fixture.standalone.processor->getUndoManager().getUndoDescription(), "Record User Track");
    fixture.standalone.processor->getUndoManager().undo();
    EXPECT_EQ (fixture.track->getClipUids(), (std::vector<unsigned int> {fixture.innerUid, fixture.acrossUid}));
}

TEST (ProcessorRecordingTest, ATakeIntoATrackThatIsNotDetachedCreatesNothing)
{
    TakeFixture fixture (false);
    fixture.recordTake();

    EXPECT_EQ (fixture.standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (fixture.track->getClipUids(), (std::vector<unsigned int> {fixture.innerUid, fixture.acrossUid}));
    EXPECT_DOUBLE_EQ (fixture.track->getClipLength (fixture.acrossUid), 1920.0);
}

// Live MIDI goes to the track being recorded only while the take is armed or running; before it
// and during the count-in it goes to the chosen live-input track. Each track's engine sends on
// its own channel, so the output's channel tells which engine played the key.
TEST (ProcessorRecordingTest, LiveInputGoesToTheRecordedTrackOnlyWhileArmedOrRecording)
{
    StandaloneProcessor standalone;
    auto& processor = *standalone.processor;
    auto* main = processor.getMainArrangement();
    const auto recordedUid = main->createTrack ({false, "Recorded"}, quiet);
    const auto chosenUid = main->createTrack ({false, "Chosen"}, quiet);
    const auto engines = processor.getPlaybackEngineManager();
    ASSERT_NE (engines, nullptr);
    engines->getEngineForTrack (recordedUid)->setOutputChannel (3);
    engines->getEngineForTrack (chosenUid)->setOutputChannel (5);
    standalone.render (1);

    int key = 60;
    const auto playedChannel = [&]
    {
        processor.getKeyboardState().noteOn (1, key, 0.8f);
        standalone.render (1);
        int channel = 0;
        for (const auto metadata : standalone.midi)
            if (const auto message = metadata.getMessage(); message.isNoteOn() && message.getNoteNumber() == key)
                channel = message.getChannel();
        processor.getKeyboardState().noteOff (1, key, 0.0f);
        standalone.render (1);
        ++key;
        return channel;
    };

    const auto expectTarget = [&] (std::uint32_t kind, unsigned int uid)
    {
        const auto target = processor.getLiveInputTarget();
        EXPECT_EQ (PluginAudioProcessor::liveInputTargetKind (target), kind);
        EXPECT_EQ (PluginAudioProcessor::liveInputTargetUid (target), uid);
    };

    processor.setMidiInputTrack (chosenUid);
    expectTarget (PluginAudioProcessor::chosenTrackInput, chosenUid);
    EXPECT_EQ (playedChannel(), 5);

    processor.armRecording (recordedUid);
    expectTarget (PluginAudioProcessor::recordedTrackInput, recordedUid);
    EXPECT_EQ (playedChannel(), 3);

    processor.startTransport();
    standalone.render (10);
    ASSERT_EQ (processor.getTrackRecorder().getState(), MidiTrackRecorder::waitingForCountIn);
    EXPECT_EQ (playedChannel(), 5) << "during the count-in";

    standalone.render ((int) (2.1 * rate / blockSize));
    ASSERT_EQ (processor.getTrackRecorder().getState(), MidiTrackRecorder::recording);
    EXPECT_EQ (playedChannel(), 3);

    processor.stopRecording();
    for (int i = 0; i < 2; ++i)
    {
        standalone.render (1);
        standalone.dispatch();
    }
    EXPECT_EQ (processor.getTrackRecorder().getState(), MidiTrackRecorder::idle);
    expectTarget (PluginAudioProcessor::chosenTrackInput, chosenUid);
    EXPECT_EQ (playedChannel(), 5);

    processor.setMidiInputTrack (main->getMasterTrack()->getId());
    expectTarget (PluginAudioProcessor::noLiveInput, 0);
}

} // namespace
} // namespace Quorel::Plugin
