#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/live/LivePlaybackEngine.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/processor/parameters/BlockingWaitCounter.h"
#include "tests/processor/parameters/PostCounter.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "transforms/motion/Arpeggio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

constexpr int blockSize = 512;
constexpr double rate = 48000.0;
constexpr auto quiet = Core::Sequencer::ActionContext::notifyOnly();

/** A processor playing 16 tracks of 32 clips of eight notes, rendered on a thread that is not the
    message thread, as a host's audio thread renders; the standalone application's unless inHost. */
struct RealtimeSession
{
    explicit RealtimeSession (bool inHost = false)
    {
        if (inHost)
        {
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        else
        {
            const Testing::ScopedStandaloneFactory standalone;
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        processor->prepareToPlay (rate, blockSize);
        midi.ensureSize (4096);

        auto& main = *processor->getMainArrangement();
        for (int t = 0; t < 16; ++t)
        {
            const auto track = main.getTrack (main.createTrack ({false, "Track " + std::to_string (t)}, quiet));
            for (int c = 0; c < 32; ++c)
            {
                const auto clip = main.getClip (main.createNoteSequenceClip ("Clip", false, quiet));
                for (int n = 0; n < 8; ++n)
                    clip->getNoteSequence()->createNote (
                        {(std::uint8_t) (48 + (n * 5 + c) % 36), 100, n * 480.0, 480.0}, quiet);
                track->attachClip (clip->getUid(), c * 3840.0, 3840.0, quiet);
                if (t == 0 && c == 0)
                    previewClipUid = clip->getUid();
            }
        }
        dispatch();
    }

    /** Runs what the processor posted or polls for on the message thread. */
    void dispatch()
    {
        processor->getParameterManager().deliverPendingChanges();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    struct Counts
    {
        long allocations = 0, posts = 0, waits = 0;
        const void* firstWaiter = nullptr;
    };

    /** Renders blocks on another thread; beforeEach runs there before each block, counted too. The
        framework's keyboard-state lock is the one blocking wait allowed. */
    Counts render (int blocks, const std::function<void (int)>& beforeEach = {})
    {
        Counts counts;
        std::thread audio (
            [&]
            {
                juce::MidiBuffer empty;
                empty.ensureSize (16);
                Testing::ScopedBlockingWaitCounter waits;
                waits.allowLocksOf ([&] { processor->getKeyboardState().processNextMidiBuffer (empty, 0, 0, true); });
                const Testing::ScopedAllocationCounter allocations;
                const Testing::ScopedPostCounter posts;
                for (int block = 0; block < blocks; ++block)
                {
                    if (beforeEach)
                        beforeEach (block);
                    buffer.clear();
                    processor->processBlock (buffer, midi);
                    midi.clear();
                }
                counts = {allocations.getCount(), posts.getCount(), waits.getCount(), waits.getFirstCaller()};
            });
        audio.join();
        return counts;
    }

    /** Another legal value of the record, so that setting it is a change. */
    float otherValue (const juce::String& id) const
    {
        auto& parameters = processor->getParameterManager();
        const auto& record = parameters.getParamData (id);
        const auto value = parameters.getValue (id);
        const auto& range = record.range;
        if (range.interval > 0.0f || record.type != Core::Parameters::ParamData::Type::Float)
            return value + 1.0f <= range.end ? value + 1.0f : range.start;
        return range.start + (range.end - range.start) * (value == range.start ? 0.5f : 0.0f);
    }

    std::unique_ptr<PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
    std::uint32_t previewClipUid = 0;
};

void expectNone (const RealtimeSession::Counts& counts)
{
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.posts, 0);
}

TEST (ProcessorRealtimeTest, TheCountersSeeWhatTheyCount)
{
    long allocations = 0, posts = 0, waits = 0, allowedWaits = 0;
    std::thread other (
        [&]
        {
            const Testing::ScopedAllocationCounter allocationCounter;
            const Testing::ScopedPostCounter postCounter;
            Testing::ScopedBlockingWaitCounter waitCounter;
            juce::MessageManager::callAsync ([] {});
            allocations = allocationCounter.getCount();
            posts = postCounter.getCount();

            std::mutex lock, allowedLock;
            const auto before = waitCounter.getCount();
            {
                const std::unique_lock<std::mutex> tried (lock, std::try_to_lock);
            }
            {
                const std::lock_guard<std::mutex> held (lock);
            }
            waits = waitCounter.getCount() - before;
            waitCounter.allowLocksOf ([&] { const std::lock_guard<std::mutex> held (allowedLock); });
            const auto beforeAllowed = waitCounter.getCount();
            {
                const std::lock_guard<std::mutex> held (allowedLock);
            }
            allowedWaits = waitCounter.getCount() - beforeAllowed;
        });
    other.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_GE (allocations, 1);
    EXPECT_GE (posts, 1);
    if (Testing::ScopedBlockingWaitCounter::isAvailable())
    {
        EXPECT_EQ (waits, 1);
    }
    EXPECT_EQ (allowedWaits, 0);
}

// Each row changes something on the message thread, lets the message thread catch up, then renders
// blocks that must neither allocate nor post.
TEST (ProcessorRealtimeTest, BlocksNeitherAllocateNorPostWhateverTheMessageThreadDid)
{
    RealtimeSession session;
    auto& processor = *session.processor;
    auto& parameters = processor.getParameterManager();

    const auto set = [&parameters] (const char* id, float value)
    { parameters.setValue (id, Core::Parameters::AttachmentValue (value), true); };

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    struct Row
    {
        const char* name;
        std::function<void()> change;
    };

    const Row rows[] = {
        {"first blocks", [] {}},
        {"restore", [&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }},
        {"transport running", [&] { processor.startTransport(); }},
        {"main tab change", [&] { set ("main_tabs", 1.0f); }},
        {"create mode change", [&] { set ("create_mode", 1.0f); }},
        {"all-scales key filter toggle", [&] { set ("is_key_selected0", 1.0f); }},
        {"second key filter toggle", [&] { set ("is_key_selected4", 1.0f); }},
        {"default velocity change", [&] { set ("globalPlayback_defaultVelocity", 90.0f); }},
        {"clip preview",
         [&]
         {
             processor.getLivePlaybackEngine().playClip (processor.getMainArrangement()->getUid(),
                                                         session.previewClipUid, false);
         }},
        {"live input through the global motion",
         [&]
         {
             processor.getProject()->createGlobalTransform<Core::Sequencer::Arpeggio::Transform> (quiet);
             processor.getLivePlaybackEngine().publishNow();
         }},
        {"capture and recording",
         [&]
         {
             set ("capture_midi", 1.0f);
             set ("detect_rec", 1.0f);
             processor.armRecording (processor.getMainArrangement()->getMasterTrack()->getId());
         }},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.change();
        session.dispatch();
        session.dispatch();

        // Live input: a chord held over the blocks.
        const auto counts =
            session.render (8,
                            [&session] (int block)
                            {
                                if (block == 0)
                                    for (const int key : {60, 64, 67})
                                        session.midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
                                if (block == 6)
                                    for (const int key : {60, 64, 67})
                                        session.midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
                            });
        expectNone (counts);
    }
}

TEST (ProcessorRealtimeTest, EveryParameterChangedOnEitherThreadLeavesBlocksFreeOfAllocationsAndPosts)
{
    RealtimeSession session;
    auto& parameters = session.processor->getParameterManager();
    session.processor->startTransport();
    session.render (2);
    session.dispatch();

    const auto ids = parameters.getParameterIds();
    ASSERT_GT (ids.size(), 100);

    // As the editor changes them: on the message thread, then blocks.
    for (const auto& id : ids)
    {
        SCOPED_TRACE (id.toStdString());
        parameters.setParameterValue (id, session.otherValue (id), true);
        session.dispatch();
        expectNone (session.render (2));
    }

    // As a host automates: on the audio thread (once it has run a block), counted with the blocks.
    std::vector<std::pair<juce::String, float>> changes;
    for (const auto& id : ids)
        changes.emplace_back (id, session.otherValue (id));

    for (const auto& [id, value] : changes)
    {
        SCOPED_TRACE (id.toStdString());
        const auto automated = session.render (3,
                                               [&, &changeId = id, changeValue = value] (int block)
                                               {
                                                   if (block == 1)
                                                       parameters.setParameterValue (changeId, changeValue, true);
                                               });
        expectNone (automated);
        session.dispatch();
        expectNone (session.render (2));
    }
}

/** A host's play head, moved by the test between blocks on the audio thread. */
struct MovingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Inside a host the transport takes the host's tempo, metre and play state. Changed at every block,
// they reach the transport's listeners on the message thread, and no block allocates, posts or
// waits on a lock for it.
TEST (ProcessorRealtimeTest, UnderAHostPlayHeadChangingEveryBlockNoBlockAllocatesPostsOrWaits)
{
    struct Row
    {
        const char* name;
        bool tempo, metre, playState, followHost;
    };
    const Row rows[] = {
        {"tempo ramp", true, false, false, true},
        {"metre changes", false, true, false, true},
        {"starts and stops", false, false, true, true},
        {"all at once", true, true, true, true},
        {"all at once, the own clock playing", true, true, true, false},
    };

    RealtimeSession session (true);
    auto& processor = *session.processor;
    MovingPlayHead playHead;
    processor.setPlayHead (&playHead);

    struct Heard : ::Quorel::Playback::Transport::Observer
    {
        void onBpmChanged (double bpm) override { lastBpm = bpm; }
        void onTimeSignatureChanged (int numerator, int) override { lastNumerator = numerator; }
        void onRunningStateChanged (bool playing) override { lastPlaying = playing; }
        double lastBpm = 0.0;
        int lastNumerator = 0;
        bool lastPlaying = false;
    } heard;
    const Core::Sequencer::ScopedObserver<Heard, ::Quorel::Playback::Transport> registration (heard,
                                                                                              processor.getTransport());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        processor.getParameterManager().setValue ("globalPlayback_syncToDaw",
                                                  Core::Parameters::AttachmentValue (row.followHost ? 1 : 0), true);
        if (!row.followHost)
            processor.startTransport();
        session.dispatch();
        session.render (2);
        session.dispatch();

        constexpr int blocks = 24;
        const auto moveHost = [&row, &playHead] (int block)
        {
            auto& info = playHead.info;
            info.setBpm (row.tempo ? 90.0 + block : 120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature {row.metre ? 3 + block % 2 : 4, 4});
            info.setIsPlaying (row.playState ? block % 2 == 0 : true);
            info.setPpqPosition (block * 0.25);
        };
        const auto counts = session.render (blocks, moveHost);

        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.posts, 0);
        EXPECT_EQ (counts.waits, 0) << "first wait from " << counts.firstWaiter;

        processor.getTransport().dispatchPendingNotifications();
        if (row.tempo)
        {
            EXPECT_EQ (heard.lastBpm, 90.0 + blocks - 1);
        }
        if (row.metre)
        {
            EXPECT_EQ (heard.lastNumerator, 3 + (blocks - 1) % 2);
        }
        EXPECT_EQ (heard.lastPlaying, processor.getTransport().isPlaying());
    }
    processor.setPlayHead (nullptr);
}

// Each lock the audio thread meets is held on the message thread while blocks render on another
// thread: the blocks must finish without it.
TEST (ProcessorRealtimeTest, BlocksCompleteWhileTheMessageThreadHoldsTheLocksTheyMeet)
{
    RealtimeSession session;
    auto& processor = *session.processor;
    processor.startTransport();
    processor.getLivePlaybackEngine().playClip (processor.getMainArrangement()->getUid(), session.previewClipUid,
                                                false);
    session.render (4);

    const auto engines = processor.getPlaybackEngineManager();
    ASSERT_NE (engines, nullptr);
    auto* engine = engines->getEngineForTrack (processor.getMainArrangement()->getTracks().back()->getUid());
    ASSERT_NE (engine, nullptr);
    auto& live = processor.getLivePlaybackEngine();

    struct Row
    {
        const char* name;
        juce::SpinLock& lock;
    };

    const Row rows[] = {
        {"engine list", engines->getEngineListLock()},          {"engine render", engine->getRenderLock()},
        {"engine instrument", engine->getInstrumentLock()},     {"live requests", live.getRequestLock()},
        {"live published state", live.getPublishedStateLock()},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::future<void> rendered;
        bool completed = false;
        {
            const juce::SpinLock::ScopedLockType held (row.lock);
            rendered = std::async (std::launch::async, [&session] { session.render (4); });
            completed = rendered.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        }
        rendered.wait();
        EXPECT_TRUE (completed);
    }
}

// A host may render on more than one worker thread, taking turns, may refuse a block while a restore
// holds the state, and may set parameters from yet another audio worker thread while one renders.
// None of those threads allocates, posts or waits on a lock, the framework's own locks of the
// keyboard state and of the parameters' listener lists aside, which only the framework takes.
struct WorkerCounts
{
    long allocations = 0, posts = 0, waits = 0;
    const void* firstWaiter = nullptr;
};

/** Two renderer threads taking turns block by block, a third thread automating every host parameter,
    and the host's loop that hands out the turns. */
struct AudioWorkers
{
    static constexpr int blockCount = 48;
    static constexpr int refusedBlock = 20;

    explicit AudioWorkers (RealtimeSession& s) : session (s), processor (*s.processor)
    {
        auto& parameters = processor.getParameterManager();
        for (const auto& id : parameters.getParameterIds())
            if (auto* parameter =
                    parameters.getParamData (id).isHostParameter ? parameters.getHostParameter (id) : nullptr)
                automated.push_back (parameter);
    }

    /** Starts the live playback of a clip and renders two blocks, so that the turns meet a running
        session. */
    void startPlaying()
    {
        processor.startTransport();
        processor.getLivePlaybackEngine().playClip (processor.getMainArrangement()->getUid(), session.previewClipUid,
                                                    false);
        session.render (2);
        session.dispatch();
    }

    /** Renders every block of the parity, each when its turn is due, waiting without a blocking call. */
    void renderTurns (int parity, WorkerCounts& counts)
    {
        juce::MidiBuffer empty;
        empty.ensureSize (16);
        Testing::ScopedBlockingWaitCounter waits;
        waits.allowLocksOf ([&] { processor.getKeyboardState().processNextMidiBuffer (empty, 0, 0, true); });
        const Testing::ScopedAllocationCounter allocations;
        const Testing::ScopedPostCounter posts;
        for (int block = parity; block < blockCount; block += 2)
        {
            while (due.load() != block)
                std::this_thread::yield();
            if (block == 2)
                for (const int key : {60, 64, 67})
                    session.midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            session.buffer.clear();
            processor.processBlock (session.buffer, session.midi);
            session.midi.clear();
            rendered.store (block);
        }
        counts = {allocations.getCount(), posts.getCount(), waits.getCount(), waits.getFirstCaller()};
    }

    /** The host's automation: every host parameter to another value, again and again, from a thread
        that renders nothing. Each parameter's listener locks are shown to the counter first, with the
        processor's listener detached, so that only the framework's own locks are allowed. */
    void automate (WorkerCounts& counts)
    {
        auto& parameters = processor.getParameterManager();
        const auto* bypass = processor.getBypassParameter();
        Testing::ScopedBlockingWaitCounter waits;
        auto* valueTreeState = parameters.getValueTreeState();
        for (auto* parameter : automated)
            waits.allowLocksOf (
                [&]
                {
                    valueTreeState->removeParameterListener (parameter->paramID, &parameters);
                    parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
                    valueTreeState->addParameterListener (parameter->paramID, &parameters);
                });
        setterReady = true;
        const Testing::ScopedAllocationCounter allocations;
        const Testing::ScopedPostCounter posts;
        for (int round = 0; rendering.load(); ++round)
        {
            for (auto* parameter : automated)
                if (parameter != bypass)
                    parameter->setValueNotifyingHost ((float) ((round + 1) % 2));
            std::this_thread::yield();
        }
        counts = {allocations.getCount(), posts.getCount(), waits.getCount(), waits.getFirstCaller()};
    }

    /** Hands out the turns one block at a time; the refused block meets the state lock held here, as
        a restore holds it. */
    void handOutTurns()
    {
        for (int block = 0; block < blockCount; ++block)
        {
            std::optional<juce::ScopedLock> restoring;
            if (block == refusedBlock)
                restoring.emplace (processor.getStateLock());
            due.store (block);
            while (rendered.load() != block)
                std::this_thread::yield();
        }
        rendering = false;
    }

    /** Runs the automating thread and both renderers through every turn. */
    void run (WorkerCounts& first, WorkerCounts& second, WorkerCounts& automation)
    {
        std::thread setterThread (&AudioWorkers::automate, this, std::ref (automation));
        while (!setterReady)
            std::this_thread::yield();
        std::thread firstThread (&AudioWorkers::renderTurns, this, 0, std::ref (first));
        std::thread secondThread (&AudioWorkers::renderTurns, this, 1, std::ref (second));
        handOutTurns();
        firstThread.join();
        secondThread.join();
        setterThread.join();
        session.dispatch();
    }

    RealtimeSession& session;
    PluginAudioProcessor& processor;
    std::vector<juce::RangedAudioParameter*> automated;
    std::atomic<int> due {-1}, rendered {-1};
    std::atomic<bool> setterReady {false}, rendering {true};
};

TEST (ProcessorRealtimeTest, NoAudioWorkerAllocatesPostsOrWaitsWhicheverThreadRendersOrSetsParameters)
{
    RealtimeSession session;
    AudioWorkers workers (session);
    workers.startPlaying();
    ASSERT_FALSE (workers.automated.empty());

    WorkerCounts first, second, automation;
    workers.run (first, second, automation);

    for (const auto& [name, counts] : {std::pair {"first renderer", first}, std::pair {"second renderer", second},
                                       std::pair {"automating thread", automation}})
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.posts, 0);
        EXPECT_EQ (counts.waits, 0) << "first wait from " << counts.firstWaiter;
    }
}

} // namespace
} // namespace Quorel::Plugin
