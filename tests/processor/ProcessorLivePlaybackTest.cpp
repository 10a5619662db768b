/*
 * Drives a standalone processor's live playback by hand and checks what sounds for clip previews,
 * played keys and bound chords. LiveProcessor prepares the processor and its chord clip, and its
 * render() takes the place of the audio callback. The test thread also does the message thread's
 * part, through publishNow(), buildPerformanceNow() and the message loop. The order of these calls
 * matters: a change must be handed over before the blocks that should react to it, and the playing
 * state must be published after those blocks before it is read.
 */
#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "transforms/motion/Arpeggio.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace Quorel::Plugin
{
namespace
{

// One block lasts about 10.7 ms at this rate. A beat at 120 bpm is 24000 samples, or nearly 47
// blocks, so the few blocks a test renders stay well inside the one-beat chord.
constexpr int blockSize = 512;
constexpr double rate = 48000.0;

/** The framework tells the standalone application by its application factory. */
using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

/** A prepared standalone processor (its own clock at 120 bpm) whose main master track holds a
    one-beat chord clip. */
struct LiveProcessor
{
    LiveProcessor()
    {
        {
            // Needed only while the processor is constructed, so the scope ends right after and
            // the former application factory is not hidden from the rest of the test.
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        processor->prepareToPlay (rate, blockSize);
        processor->getParameterManager().setValue ("bpm", Core::Parameters::AttachmentValue (120), false);
        // Reserves room up front, so that collecting MIDI events in render() does not itself
        // allocate while a test counts allocations.
        midi.ensureSize (4096);

        auto* main = processor->getMainArrangement();
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                           Core::Sequencer::ActionContext::allClear());
        // The chord's three notes all start at 0 and last one beat of 960 ticks, the same length
        // the clip is attached with.
        for (const int key : {60, 64, 67})
            main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, 960.0},
                                                                {.undoable = false, .newTransaction = false});
        main->getMasterTrack()->attachClip (uid, 0.0, 960.0, Core::Sequencer::ActionContext::notifyOnly());
        clipUid = uid;
        render (1);
    }

    void set (const char* id, int value)
    {
        processor->getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    // Both buffers are cleared before each block, so afterwards midi holds the last block's events
    // only. Tests that gather notes therefore render one block at a time and read midi in between.
    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }

    // Starts the clip in the live engine without touching the transport; it begins to sound with
    // the blocks rendered next.
    void preview() { live().playClip (processor->getMainArrangement()->getUid(), clipUid, false); }
    ::Quorel::Playback::LivePlaybackEngine& live() { return processor->getLivePlaybackEngine(); }

    std::unique_ptr<PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
    unsigned int clipUid = 0;
};

TEST (ProcessorLivePlaybackTest, StartingTheTransportStopsEvenALatchedPreview)
{
    LiveProcessor live;
    live.set ("midiInput_latch", 1);
    // Lets a block pass with the latch switched on before the preview starts, so the preview
    // begins as a latched one.
    live.render (1);
    live.preview();
    live.render (2);
    live.live().publishNow();
    // Makes sure the preview is really playing; without this the final check would also pass if it
    // had never started.
    ASSERT_EQ (live.live().getPlayingState().clipUid, live.clipUid);

    live.processor->startTransport();
    live.render (3);
    // The transport's start is reported through queued notifications, which are handed out here by
    // hand. The blocks that follow let the live engine act on them.
    live.processor->getTransport().dispatchPendingNotifications();
    live.render (2);
    live.live().publishNow();
    // A default-constructed PlayingState stands for nothing playing.
    EXPECT_EQ (live.live().getPlayingState(), ::Quorel::Playback::LivePlaybackEngine::PlayingState {});
}

TEST (ProcessorLivePlaybackTest, APreviewWithPlayedKeysAllocatesNothing)
{
    LiveProcessor live;
    live.preview();
    live.render (2);

    // The keys go down before the counter exists, so only the rendering is measured, including the
    // first block that takes these keys in.
    for (int note = 48; note < 52; ++note)
        live.processor->getKeyboardState().noteOn (1, note, 0.8f);

    const Testing::ScopedAllocationCounter allocations;
    // 200 blocks are about 2.1 seconds, more than four beats, so the measured stretch goes well
    // past the length of the one-beat clip.
    live.render (200);
    EXPECT_EQ (allocations.getCount(), 0);
}

TEST (ProcessorLivePlaybackTest, PlayedNotesFollowTheGlobalMotionOfARestoredProject)
{
    LiveProcessor live;
    auto* project = live.processor->getProject();
    // Recorded, so that the undo history holds it too until the restore.
    const std::weak_ptr<Core::Sequencer::Transform> replaced = project->getTransform (
        project->createGlobalTransform<Core::Sequencer::Arpeggio::Transform> (Core::Sequencer::ActionContext {}));
    // Gives the live engine the motion of the first project, so that the restore has something to
    // replace there too.
    live.live().publishNow();
    juce::MemoryBlock state;
    live.processor->getStateInformation (state);
    live.processor->setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (replaced.expired()) << "nothing keeps the former project's motion alive";

    // The restored project's motion decides, not the one it replaced.
    const auto play = [&live] (bool bypassed)
    {
        // Looked up anew on each call, so it is the current project's motion that gets switched.
        const auto motion = live.processor->getProject()->getGlobalTransform<Core::Sequencer::MotionTransform>().lock();
        EXPECT_NE (motion, nullptr);
        motion->getProperties().set (Core::Sequencer::Transform::bypassKey, bypassed,
                                     Core::Sequencer::ActionContext::allClear());
        live.live().publishNow();

        for (const int note : {60, 64})
            live.processor->getKeyboardState().noteOn (1, note, 0.8f);
        // The keys must pass through a block before a performance can be built from them, and the
        // built one needs further blocks to start. Publishing then makes its kind readable.
        live.render (1);
        live.live().buildPerformanceNow();
        live.render (2);
        live.live().publishNow();
        const auto kind = live.live().getPlayingState().kind;

        // Releases the keys and checks that playback has ended, so that the second call of play
        // starts from silence and its result owes nothing to the first.
        for (const int note : {60, 64})
            live.processor->getKeyboardState().noteOff (1, note, 0.0f);
        live.render (2);
        live.live().publishNow();
        EXPECT_EQ (live.live().getPlayingState(), ::Quorel::Playback::LivePlaybackEngine::PlayingState {});
        return kind;
    };

    // The same two keys are played both times, so the bypass alone makes the difference: bypassed,
    // no playback is reported; active, a performance is.
    EXPECT_EQ (play (true), (int) ::Quorel::Playback::LivePlaybackEngine::none);
    EXPECT_EQ (play (false), (int) ::Quorel::Playback::LivePlaybackEngine::performance);
}

TEST (ProcessorLivePlaybackTest, BoundChordPlaysTheBoundChildTracksPartOnThatTrack)
{
    LiveProcessor live;
    auto* main = live.processor->getMainArrangement();
    const auto quiet = Core::Sequencer::ActionContext::notifyOnly();
    const auto child = main->getTrack (main->createTrack ({false, "Keys"}, quiet));
    const auto part = main->createNoteSequenceClip ("part", false, quiet);
    // Key 72 does not occur in the chord, so hearing it can only come from the child track's part.
    main->getClip (part)->getNoteSequence()->createNote ({72, 100, 0.0, 480.0}, quiet);
    child->attachClip (part, 0.0, 960.0, quiet);

    live.set ("bind_zone", 4);
    // The changed zone has to get through the message loop before the child track is bound and the
    // pending changes are applied.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto& binding = live.processor->getBindModel();
    binding.bindChildTrack (child->getUid());
    binding.applyPendingChanges();
    // Guards the front() call below, which must not be made on an empty container.
    ASSERT_FALSE (binding.getBoundKeys().empty());

    std::set<int> heard;
    live.processor->getKeyboardState().noteOn (1, binding.getBoundKeys().front(), 0.8f);
    // Four blocks cover about 43 ms, enough for notes that start with the key press. The set
    // ignores repeats and order, so only the pitches are compared.
    for (int i = 0; i < 4; ++i)
    {
        live.render (1);
        for (const auto metadata : live.midi)
            if (metadata.getMessage().isNoteOn())
                heard.insert (metadata.getMessage().getNoteNumber());
    }
    EXPECT_EQ (heard, (std::set<int> {60, 64, 67, 72}));
}

// A bound chord of the main master track plays on the master track's engine while live input is
// aimed at another track; recording into one of its child tracks takes it along. Each engine sends
// on its own channel, so the channel tells which engine played the chord.
TEST (ProcessorLivePlaybackTest, ABoundMasterChordStaysOnTheMasterEngineWhileLiveInputGoesElsewhere)
{
    enum Aim
    {
        masterTrack,
        chosenOther,
        recordingOther,
        recordingChild
    };

    struct Row
    {
        const char* name;
        Aim aim;
        int channel;
    };

    // Three different channels, so that a chord played by the wrong engine shows up under another
    // key of the map.
    constexpr int masterChannel = 3, otherChannel = 5, childChannel = 6;
    const Row rows[] = {
        {"live input on the master track", masterTrack, masterChannel},
        {"live input to another track", chosenOther, masterChannel},
        {"recording into another track", recordingOther, masterChannel},
        {"recording into a bound child track", recordingChild, childChannel},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Each row gets a fresh processor, so an input track or an armed recording from one row
        // cannot leak into the next.
        LiveProcessor live;
        auto& processor = *live.processor;
        auto* main = processor.getMainArrangement();
        const auto quiet = Core::Sequencer::ActionContext::notifyOnly();
        const auto otherUid = main->createTrack ({false, "Other"}, quiet);
        const auto childUid = main->createTrack ({false, "Child"}, quiet);
        const auto engines = processor.getPlaybackEngineManager();
        ASSERT_NE (engines, nullptr);
        engines->getEngineForTrack (main->getMasterTrack()->getUid())->setOutputChannel (masterChannel);
        engines->getEngineForTrack (otherUid)->setOutputChannel (otherChannel);
        engines->getEngineForTrack (childUid)->setOutputChannel (childChannel);

        live.set ("bind_zone", 4);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        auto& binding = processor.getBindModel();
        binding.bindChildTrack (childUid);
        binding.applyPendingChanges();
        ASSERT_FALSE (binding.getBoundKeys().empty());

        // The masterTrack row matches no branch and keeps the input as it is after construction.
        if (row.aim == chosenOther)
            processor.setMidiInputTrack (otherUid);
        else if (row.aim == recordingOther)
            processor.armRecording (otherUid);
        else if (row.aim == recordingChild)
            processor.armRecording (childUid);

        // Note-ons, then note-offs, by channel.
        std::map<int, std::set<int>> heard;
        // Clears the map first, so each call returns just the events of its own four blocks, and
        // the note-offs are not mixed with the note-ons heard before.
        const auto listen = [&] (bool noteOns)
        {
            heard.clear();
            for (int i = 0; i < 4; ++i)
            {
                live.render (1);
                for (const auto metadata : live.midi)
                    if (const auto message = metadata.getMessage(); noteOns ? message.isNoteOn() : message.isNoteOff())
                        heard[message.getChannel()].insert (message.getNoteNumber());
            }
            return heard;
        };

        const int key = binding.getBoundKeys().front();
        processor.getKeyboardState().noteOn (1, key, 0.8f);
        // Whole maps are compared, so a chord that sounds on the right channel and also on a
        // second one fails. In the last row, for example, only channel 6 may appear, with 60, 64
        // and 67.
        EXPECT_EQ (listen (true), (std::map<int, std::set<int>> {{row.channel, {60, 64, 67}}}));
        processor.getKeyboardState().noteOff (1, key, 0.0f);
        EXPECT_EQ (listen (false), (std::map<int, std::set<int>> {{row.channel, {60, 64, 67}}}))
            << "letting the key go ends the chord where it sounded";
    }
}

} // namespace
} // namespace Quorel::Plugin
