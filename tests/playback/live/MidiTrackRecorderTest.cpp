/*
 * Runs a real Transport and a MidiTrackRecorder block by block and checks which MIDI events a take
 * holds, at which times and in which segment. The transport's position is worked out first, the
 * test's input is placed against it, and the recorder then gets both. Finished takes arrive
 * through the callback given on arming. The last test is separate: it turns a hand-made MIDI
 * sequence into clip notes.
 */
#include "playback/live/MidiTrackRecorder.h"

#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/sequencer/ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Quorel::Playback
{
namespace
{

// 60 bpm at 960 Hz: one tick per sample, one quarter note per 960 samples.
constexpr double rate = 960.0;
constexpr int blockSize = 100;

using Segments = std::vector<MidiSequenceRecorder::RecordingSegment>;

/** A standalone transport driving a track recorder; each block's input comes from a function of
    the block's position. */
struct TrackRecording
{
    using Input = std::function<void (juce::MidiBuffer&, const Transport::BlockPosition&)>;

    // Transport and recorder hold their rate and tempo separately. Both need the same values, or
    // one sample would no longer be one tick in the recorded times.
    TrackRecording()
    {
        transport.setSampleRate (rate);
        transport.setBpm (60.0f);
        transport.processPendingCommands();
        recorder.getRecorder().setSampleRate (rate);
        recorder.getRecorder().setBpm (60.0);
    }

    bool arm()
    {
        return recorder.arm (7, [this] (Segments segments) { takes.push_back (std::move (segments)); });
    }

    // Pending commands such as a start must reach the transport before it moves, and the input
    // needs the resulting position to turn musical times into sample offsets. Without an input the
    // recorder still gets the block, with an empty buffer.
    void render (int blocks, const Input& input = {})
    {
        for (int block = 0; block < blocks; ++block)
        {
            transport.processPendingCommands();
            const auto position = transport.processBlock (std::nullopt, blockSize, false);
            juce::MidiBuffer midi;
            if (input)
                input (midi, position);
            recorder.processBlock (midi, blockSize, position);
        }
    }

    // For a take in progress. After stopRecording() one more block lets processBlock close the
    // take, and dispatchPendingRecording() then runs the callback, so the tests can read takes as
    // soon as this returns. A recorder that is merely armed needs neither step.
    void stop()
    {
        EXPECT_TRUE (recorder.stopRecording());
        render (1);
        recorder.getRecorder().dispatchPendingRecording();
    }

    Transport transport {true};
    MidiTrackRecorder recorder;
    std::vector<Segments> takes;
};

TEST (MidiTrackRecorderTest, ACountInDelaysTheTakeToItsEnd)
{
    TrackRecording recording;
    recording.transport.setTransportPosition (4.0);
    recording.transport.startWithCountIn();
    ASSERT_TRUE (recording.arm());
    EXPECT_EQ (recording.recorder.getRecordingTrackUid(), 7u);

    int countInEnd = -1;
    recording.render (60,
                      [&] (juce::MidiBuffer& midi, const Transport::BlockPosition& block)
                      {
                          // Tested first because the block holding the count-in's end can still
                          // report countingIn; in the other order it would pass for an ordinary
                          // count-in block and countInEnd would stay -1.
                          if (block.countInEndSample.has_value())
                          {
                              countInEnd = *block.countInEndSample;
                              midi.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), countInEnd);
                          }
                          else if (block.countingIn)
                          {
                              // Played during the count-in: not recorded.
                              midi.addEvent (juce::MidiMessage::noteOn (1, 40, 1.0f), 0);
                          }
                      });
    ASSERT_GE (countInEnd, 0);
    EXPECT_EQ (recording.recorder.getState(), MidiTrackRecorder::recording);

    recording.stop();
    ASSERT_EQ (recording.takes.size(), 1u);
    ASSERT_EQ (recording.takes[0].size(), 1u);
    const auto& segment = recording.takes[0][0];
    EXPECT_DOUBLE_EQ (segment.startPpq, 4.0);
    // Key 62 is still held at the stop, so the recorder adds its note-off: two events from one
    // press. The count also shows that the presses of key 40 were left out.
    ASSERT_EQ (segment.sequence->getNumEvents(), 2);
    EXPECT_EQ (segment.sequence->getEventPointer (0)->message.getNoteNumber(), 62);
    EXPECT_DOUBLE_EQ (segment.sequence->getEventTime (0), 3840.0);
    // Delivering the take does not free the recorder; it stays in stopping until reset() clears
    // the state and the uid.
    EXPECT_EQ (recording.recorder.getState(), MidiTrackRecorder::stopping);

    recording.recorder.reset();
    EXPECT_EQ (recording.recorder.getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (recording.recorder.getRecordingTrackUid(), 0u);
}

TEST (MidiTrackRecorderTest, EveryLoopPassIsASegmentAndHeldKeysEndAtTheWrap)
{
    TrackRecording recording;
    recording.transport.setLoopPointInQuarterNotes (0.0f, 8.0f);
    recording.transport.setIsLooping (true);
    recording.transport.start (Transport::startOffset);
    ASSERT_TRUE (recording.arm());

    // A key pressed at 7.5 and released at 1.0 of the second pass; another played at 2.0 of it.
    int pass = 0;
    // 110 blocks are 11000 samples, about 11.46 quarter notes: one wrap at 8.0, then about 3.46 of
    // the second pass, well short of another wrap.
    recording.render (110,
                      [&] (juce::MidiBuffer& midi, const Transport::BlockPosition& block)
                      {
                          if (block.jump.has_value())
                              ++pass;
                          // In the wrap's block, startPpq still lies in the old pass, so times are
                          // measured from the jump's target. This test's keys fall in other
                          // blocks, so the jump's sample offset need not be added.
                          const double start = block.jump.has_value() ? block.jump->toPpq : block.startPpq;
                          const auto at = [&] (double ppq) { return (int) std::lround ((ppq - start) * rate); };
                          // The half-open range gives a time on a block edge to one block. A block
                          // from 0.95 reaches about 1.054, so 1.0 lands at offset (1.0 - 0.95) x
                          // 960 = 48.
                          if (pass == 0 && start <= 7.5 && 7.5 < start + blockSize / rate)
                              midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), at (7.5));
                          if (pass == 1 && start <= 1.0 && 1.0 < start + blockSize / rate)
                              midi.addEvent (juce::MidiMessage::noteOff (1, 60), at (1.0));
                          if (pass == 1 && start <= 2.0 && 2.0 < start + blockSize / rate)
                              midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), at (2.0));
                      });
    ASSERT_EQ (pass, 1);
    recording.stop();

    ASSERT_EQ (recording.takes.size(), 1u);
    const auto& segments = recording.takes[0];
    ASSERT_EQ (segments.size(), 2u);

    // Times are whole samples, one tick each, from a start just before 0.
    EXPECT_NEAR (segments[0].endPpq, 8.0, 1.0 / 960.0);
    const auto& first = *segments[0].sequence;
    // The press at 7.5, and a note-off the recorder adds at the wrap because the key is still
    // down.
    ASSERT_EQ (first.getNumEvents(), 2);
    EXPECT_NEAR (first.getEventTime (0), 7.5 * 960.0, 1.0);
    EXPECT_TRUE (first.getEventPointer (1)->message.isNoteOff());
    EXPECT_NEAR (first.getEventTime (1), 8.0 * 960.0, 1.0);

    EXPECT_EQ (segments[1].startPpq, 0.0);
    const auto& second = *segments[1].sequence;
    // The real release of key 60, the press of key 64, and the note-off that closes key 64 at the
    // stop.
    ASSERT_EQ (second.getNumEvents(), 3);
    EXPECT_TRUE (second.getEventPointer (0)->message.isNoteOff());
    EXPECT_NEAR (second.getEventTime (0), 960.0, 1.0);
    EXPECT_NEAR (second.getEventTime (1), 1920.0, 1.0);

    const auto range = recording.recorder.getRecordedRange();
    EXPECT_EQ (range.first, 0.0);
    EXPECT_NEAR (range.second, 8.0, 1.0 / 960.0);
}

// The count-in ends in the block where the loop wraps: the take starts where playing starts, and
// the wrap later in that block still ends the first segment and starts the next at the loop start.
TEST (MidiTrackRecorderTest, ACountInEndingInTheBlockOfALoopWrapStartsTheTakeOnTheBeat)
{
    TrackRecording recording;
    recording.transport.setLoopPointInQuarterNotes (0.0f, 4.0f);
    recording.transport.setIsLooping (true);
    // From 3.95 to the loop's end at 4.0 is 0.05 of a quarter note, or 48 samples: less than a
    // block, so the count-in's end and the wrap can share one.
    recording.transport.setTransportPosition (3.95);
    recording.transport.startWithCountIn();
    ASSERT_TRUE (recording.arm());

    // One key at the count-in's end, one just after the wrap, in the same block.
    bool sameBlock = false;
    recording.render (120,
                      [&] (juce::MidiBuffer& midi, const Transport::BlockPosition& block)
                      {
                          if (!block.countInEndSample.has_value())
                              return;
                          midi.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), *block.countInEndSample);
                          if (block.jump.has_value() && block.jump->sampleOffset > *block.countInEndSample)
                          {
                              sameBlock = true;
                              midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), block.jump->sampleOffset + 5);
                          }
                      });
    ASSERT_TRUE (sameBlock) << "the wrap falls in the count-in's last block";
    recording.stop();

    ASSERT_EQ (recording.takes.size(), 1u);
    const auto& segments = recording.takes[0];
    ASSERT_EQ (segments.size(), 2u);
    EXPECT_NEAR (segments[0].startPpq, 3.95, 1.0 / 960.0);
    ASSERT_GE (segments[0].sequence->getNumEvents(), 1);
    EXPECT_EQ (segments[0].sequence->getEventPointer (0)->message.getNoteNumber(), 62);
    // 3.95 x 960 gives tick 3792. The other key, 5 samples past the wrap, is timed from the loop
    // start and gets tick 5.
    EXPECT_NEAR (segments[0].sequence->getEventTime (0), 3.95 * 960.0, 1.0);

    EXPECT_EQ (segments[1].startPpq, 0.0);
    ASSERT_GE (segments[1].sequence->getNumEvents(), 1);
    EXPECT_EQ (segments[1].sequence->getEventPointer (0)->message.getNoteNumber(), 64);
    EXPECT_NEAR (segments[1].sequence->getEventTime (0), 5.0, 1.0);
}

TEST (MidiTrackRecorderTest, ArmingAndStoppingFollowTheStates)
{
    TrackRecording recording;
    EXPECT_FALSE (recording.recorder.stopRecording());
    EXPECT_EQ (recording.recorder.getRecordedRange(), (std::pair<double, double> {0.0, 0.0}));

    // Armed, the stopped transport leaves it waiting; a stop then produces nothing.
    ASSERT_TRUE (recording.arm());
    bool secondCallbackCalled = false;
    // A refused arm leaves the first one untouched: uid 7 stays, and the second callback must not
    // run even when a later take is delivered.
    EXPECT_FALSE (recording.recorder.arm (9, [&] (Segments) { secondCallbackCalled = true; }));
    EXPECT_EQ (recording.recorder.getRecordingTrackUid(), 7u);
    recording.render (3);
    EXPECT_EQ (recording.recorder.getState(), MidiTrackRecorder::armed);
    // No block is rendered before the state is checked: with no take begun, processBlock has
    // nothing to close.
    EXPECT_TRUE (recording.recorder.stopRecording());
    EXPECT_EQ (recording.recorder.getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (recording.recorder.getRecordingTrackUid(), 0u);

    // Recording: the first stop finishes the take, the second is refused while it is in progress.
    ASSERT_TRUE (recording.arm());
    recording.transport.start (Transport::startOffset);
    recording.render (3, [] (juce::MidiBuffer& midi, const Transport::BlockPosition&)
                      { midi.addEvent (juce::MidiMessage::noteOn (1, 50, 1.0f), 10); });
    EXPECT_EQ (recording.recorder.getState(), MidiTrackRecorder::recording);
    recording.stop();
    EXPECT_FALSE (recording.recorder.stopRecording());
    ASSERT_EQ (recording.takes.size(), 1u);
    EXPECT_FALSE (secondCallbackCalled);

    // Not idle until the owner resets it.
    EXPECT_FALSE (recording.arm());
    recording.recorder.reset();
    EXPECT_TRUE (recording.arm());
}

TEST (MidiTrackRecorderTest, RecordingAcrossLoopWrapsAllocatesNothing)
{
    TrackRecording recording;
    recording.transport.setLoopPointInQuarterNotes (0.0f, 1.0f);
    recording.transport.setIsLooping (true);
    recording.transport.start (Transport::startOffset);
    ASSERT_TRUE (recording.arm());
    // Filled before counting starts and reused for each block. render() would build its MIDI input
    // inside the counted stretch.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 5);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 80);

    const Testing::ScopedAllocationCounter counter;
    // 300 blocks are 30000 samples, about 31 passes of a 960-sample loop. The first wrap falls
    // near offset 60 of its block, between the press at 5 and the release at 80, so closing a held
    // key is counted too.
    for (int block = 0; block < 300; ++block)
    {
        recording.transport.processPendingCommands();
        const auto position = recording.transport.processBlock (std::nullopt, blockSize, false);
        recording.recorder.processBlock (midi, blockSize, position);
    }
    EXPECT_EQ (counter.getCount(), 0);
}

using RecordedNotesTest = Core::Sequencer::ModelTesting::ModelFixture;

TEST_F (RecordedNotesTest, MatchedNotesOfPositiveLengthBecomeNotes)
{
    juce::MidiMessageSequence take;
    take.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 4000.0);
    take.addEvent (juce::MidiMessage::noteOff (1, 60), 4480.0);
    take.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 70), 4100.0);
    take.addEvent (juce::MidiMessage::noteOff (1, 62), 4100.0);                  // zero length
    take.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 4200.0); // never released
    // addEvent() does not pair events. This links a note-on to its note-off, from which a length
    // follows; key 64 stays without a partner.
    take.updateMatchedPairs();

    auto clip = makeClip (*arrangement, {});
    // The offset moves the take's ticks into the clip's time: 4000 - 3840 = 160, while the length
    // stays 4480 - 4000 = 480.
    addRecordedNotesToSequence (*clip->getNoteSequence(), take, -3840.0);

    const auto notes = clip->getNoteSequence()->getSortedNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0]->key, 60);
    EXPECT_EQ (notes[0]->velocity, 90);
    EXPECT_DOUBLE_EQ (notes[0]->start, 160.0);
    EXPECT_DOUBLE_EQ (notes[0]->length, 480.0);
}

} // namespace
} // namespace Quorel::Playback
