/*
 * Checks how MidiSequenceRecorder turns blocks of MIDI into takes timed in ticks, and how
 * requests, audio blocks and the handover depend on each other. Calling setRecording only asks for
 * a change; the next capture call acts on it, and dispatchPendingRecording then passes a finished
 * take to the callback. A finished take has to be handed over before the next can begin, so the
 * order of these calls decides what is recorded. The remaining tests cover full storage, reading a
 * take while another thread records it, and capturing without allocations.
 */
#include "playback/live/MidiSequenceRecorder.h"

#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Quorel
{
namespace
{

constexpr int blockSize = 480;

juce::MidiBuffer blockWith (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer buffer;
    for (const auto& [message, sample] : events)
        buffer.addEvent (message, sample);
    return buffer;
}

struct TimedEvent
{
    // In ticks, counted from the first event of the take.
    double time;
    int note;
    bool on;
};

std::vector<TimedEvent> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<TimedEvent> events;
    for (const auto* holder : sequence)
        events.push_back (
            {holder->message.getTimeStamp(), holder->message.getNoteNumber(), holder->message.isNoteOn()});
    return events;
}

/** A capture recorder at 120 bpm and 48 kHz: 0.04 ticks per sample, 19.2 ticks per block. */
struct CaptureRecorder
{
    CaptureRecorder()
    {
        recorder.setSampleRate (48000.0);
        recorder.setBpm (120.0);
        // The callback holds this, so an instance has to stay where it was constructed.
        recorder.setCallback ([this] (std::vector<MidiSequenceRecorder::RecordingSegment> segments)
                              { takes.push_back (std::move (segments)); });
    }

    void stop()
    {
        recorder.setRecording (false);
        // The stop takes effect in this call, which returns false. The samples passed here add no
        // time to the take.
        EXPECT_FALSE (recorder.capture ({}, blockSize));
        // The callback runs inside this call, so takes is up to date when stop returns.
        recorder.dispatchPendingRecording();
    }

    MidiSequenceRecorder recorder;
    std::vector<std::vector<MidiSequenceRecorder::RecordingSegment>> takes;
};

TEST (MidiSequenceRecorderTest, CapturesTicksFromTheFirstEventAndClosesHeldNotes)
{
    CaptureRecorder capture;
    capture.recorder.setRecording (true);
    // Recording has been asked for, but no block has arrived yet, so there is no take to draw.
    EXPECT_EQ (capture.recorder.getRecordedSequence(), nullptr);

    // Tick 0 of the take will be this event at sample 100, not the start of the block.
    EXPECT_TRUE (capture.recorder.capture (blockWith ({{juce::MidiMessage::noteOn (1, 60, 1.0f), 100}}), blockSize));
    EXPECT_TRUE (capture.recorder.capture (
        blockWith ({{juce::MidiMessage::noteOn (1, 64, 1.0f), 100}, {juce::MidiMessage::noteOff (1, 60), 200}}),
        blockSize));

    // The take in progress, for drawing.
    const std::unique_ptr<juce::MidiMessageSequence> inProgress (capture.recorder.getRecordedSequence());
    ASSERT_NE (inProgress, nullptr);
    // Two note-ons and one note-off: the held 64 gets its note-off only when the recording stops.
    EXPECT_EQ (inProgress->getNumEvents(), 3);

    capture.stop();
    ASSERT_EQ (capture.takes.size(), 1u);
    ASSERT_EQ (capture.takes[0].size(), 1u);
    EXPECT_FALSE (capture.recorder.isRecording());

    // 480 samples at 0.04 ticks each: an event 480 samples later lies 19.2 ticks later; the held 64
    // ends where the recording stopped.
    const auto recording = capture.recorder.getRecording();
    ASSERT_NE (recording, nullptr);
    const auto events = eventsOf (*recording);
    ASSERT_EQ (events.size(), 4u);
    EXPECT_DOUBLE_EQ (events[0].time, 0.0);
    EXPECT_DOUBLE_EQ (events[1].time, 19.2);
    EXPECT_EQ (events[1].note, 64);
    // Sample 200 of the second block is 680 on the running count, 580 after the first event, and
    // 580 * 0.04 = 23.2.
    EXPECT_DOUBLE_EQ (events[2].time, 23.2);
    EXPECT_EQ (events[3].note, 64);
    EXPECT_FALSE (events[3].on);
    // Two blocks last 38.4 ticks, and the 100 samples before the first event take 4 of them, which
    // leaves 34.4.
    EXPECT_DOUBLE_EQ (events[3].time, 2 * 19.2 - 4.0);
    EXPECT_EQ (recording->getIndexOfMatchingKeyUp (1), 3);

    capture.recorder.requestClear();
    EXPECT_EQ (capture.recorder.getRecording(), nullptr);
}

TEST (MidiSequenceRecorderTest, NothingIsRecordedWithoutAClock)
{
    struct Case
    {
        const char* name;
        double sampleRate, bpm;
        int numSamples;
    };
    // Each row sets a single value to 0, which shows that any one of the three is enough to
    // prevent recording.
    constexpr Case cases[] = {{"no samples", 48000.0, 120.0, 0},
                              {"no rate", 0.0, 120.0, blockSize},
                              {"no tempo", 48000.0, 0.0, blockSize}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        CaptureRecorder capture;
        // Replaces the valid clock set by the fixture, before recording is switched on.
        capture.recorder.setSampleRate (row.sampleRate);
        capture.recorder.setBpm (row.bpm);
        capture.recorder.setRecording (true);
        EXPECT_FALSE (
            capture.recorder.capture (blockWith ({{juce::MidiMessage::noteOn (1, 60, 1.0f), 0}}), row.numSamples));
        capture.stop();
        EXPECT_EQ (capture.recorder.getRecording(), nullptr);
    }
}

TEST (MidiSequenceRecorderTest, SwitchingOnAgainHandsTheLastTakeOverFirst)
{
    CaptureRecorder capture;
    capture.recorder.setRecording (true);
    capture.recorder.capture (blockWith ({{juce::MidiMessage::noteOn (1, 60, 1.0f), 0}}), blockSize);

    // On while recording: the running take is finished and a new one starts once it is handed over.
    capture.recorder.setRecording (true);
    EXPECT_FALSE (capture.recorder.capture ({}, blockSize));
    // The first take is still waiting for its handover, so this block is refused and its note 62
    // is lost.
    EXPECT_FALSE (capture.recorder.capture (blockWith ({{juce::MidiMessage::noteOn (1, 62, 1.0f), 0}}), blockSize));
    capture.recorder.dispatchPendingRecording();
    ASSERT_EQ (capture.takes.size(), 1u);

    EXPECT_TRUE (capture.recorder.capture (blockWith ({{juce::MidiMessage::noteOn (1, 67, 1.0f), 0}}), blockSize));
    capture.stop();
    ASSERT_EQ (capture.takes.size(), 2u);
    ASSERT_EQ (capture.takes[1].size(), 1u);
    // The second take opens with 67, so nothing of the refused block has leaked into it.
    EXPECT_EQ (eventsOf (*capture.takes[1][0].sequence).front().note, 67);

    // Off, then on before the audio thread saw either: the stop still comes first.
    capture.recorder.setRecording (true);
    capture.recorder.capture ({}, blockSize);
    capture.recorder.setRecording (false);
    capture.recorder.setRecording (true);
    EXPECT_FALSE (capture.recorder.capture ({}, blockSize));
    capture.recorder.dispatchPendingRecording();
    // The request to start again outlives the handover, so recording resumes without another
    // setRecording call.
    EXPECT_TRUE (capture.recorder.capture ({}, blockSize));
    EXPECT_TRUE (capture.recorder.isRecording());
}

TEST (MidiSequenceRecorderTest, ATakeBeyondTheStorageDropsAndCountsTheRest)
{
    CaptureRecorder capture;
    capture.recorder.setRecording (true);

    juce::MidiBuffer dense;
    for (int i = 0; i < 256; ++i)
        dense.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);

    // Overfills the storage whatever its size, as the division rounds down. A capacity of 1000
    // would give 3 + 2 = 5 blocks, or 1280 events, of which 280 are dropped.
    const int blocks = MidiSequenceRecorder::eventCapacity / 256 + 2;
    for (int block = 0; block < blocks; ++block)
        capture.recorder.capture (dense, blockSize);

    EXPECT_EQ (capture.recorder.getDroppedEventCount(), blocks * 256 - MidiSequenceRecorder::eventCapacity);
    capture.stop();
    // The take holds controllers only, so stopping has no held notes to close and adds no events
    // beyond the capacity.
    EXPECT_EQ (capture.recorder.getRecording()->getNumEvents(), MidiSequenceRecorder::eventCapacity);
}

TEST (MidiSequenceRecorderTest, TheTakeInProgressCanBeReadWhileTheAudioThreadRecords)
{
    CaptureRecorder capture;
    capture.recorder.setRecording (true);
    const auto notes =
        blockWith ({{juce::MidiMessage::noteOn (1, 60, 1.0f), 10}, {juce::MidiMessage::noteOff (1, 60), 300}});
    // Captured before the thread starts, so the reader finds a take with two events on its very
    // first call.
    capture.recorder.capture (notes, blockSize);

    std::atomic<bool> done {false};
    std::thread audio (
        [&]
        {
            for (int block = 0; block < 2000; ++block)
                capture.recorder.capture (notes, blockSize);
            done.store (true);
        });

    int previous = 0;
    while (!done.load())
    {
        // The caller owns the returned sequence, hence the unique_ptr.
        const std::unique_ptr<juce::MidiMessageSequence> take (capture.recorder.getRecordedSequence());
        ASSERT_NE (take, nullptr);
        // The reader may miss any number of blocks between two calls, but the take must never
        // appear to shrink.
        EXPECT_GE (take->getNumEvents(), previous);
        EXPECT_EQ (take->getEventPointer (0)->message.getNoteNumber(), 60);
        previous = take->getNumEvents();
    }
    // The stop below calls capture from this thread, so the audio thread has to be finished first.
    audio.join();

    capture.stop();
    ASSERT_EQ (capture.takes.size(), 1u);
    // One block before the thread and 2000 inside it, with two events each, make 4002 events, all
    // of which have to fit in the storage.
    EXPECT_EQ (capture.takes[0][0].sequence->getNumEvents(), 2001 * 2);
}

TEST (MidiSequenceRecorderTest, CapturingAllocatesNothing)
{
    CaptureRecorder capture;
    capture.recorder.setRecording (true);
    const auto notes = blockWith ({{juce::MidiMessage::noteOn (1, 60, 1.0f), 10},
                                   {juce::MidiMessage::noteOff (1, 60), 300},
                                   {juce::MidiMessage::noteOn (2, 72, 0.5f), 400}});

    // Counting starts before the first capture call, so the beginning of the take is included,
    // while building the recorder and the test block is not.
    const Testing::ScopedAllocationCounter counter;
    for (int block = 0; block < 500; ++block)
    {
        capture.recorder.capture (notes, blockSize);
        // Finishes a segment after blocks 99, 199, 299, 399 and 499, on the thread that captures,
        // so this call must not allocate either.
        if (block % 100 == 99)
            capture.recorder.finishSegment();
    }
    EXPECT_EQ (counter.getCount(), 0);
}

} // namespace
} // namespace Quorel
