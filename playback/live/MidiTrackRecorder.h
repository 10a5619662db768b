#pragma once

#include "playback/Transport.h"
#include "playback/live/MidiSequenceRecorder.h"

#include <atomic>
#include <limits>
#include <utility>

namespace Quorel::Core::Sequencer
{
class NoteSequence;
}

namespace Quorel::Playback
{

/** Records live MIDI input for a track of the arrangement: armed on the message thread, it waits
    for the transport to play (and for a count-in to end), then records in absolute ticks from the
    start of the timeline, one segment per loop pass. When the recording stops, the segments go to
    the callback given to arm, on the message thread; the owner then calls reset.

    arm, stopRecording, reset and the getters belong to the message thread; processBlock to the
    audio thread.
*/
class MidiTrackRecorder
{
public:
    enum State
    {
        idle = 0,
        armed = 1,
        waitingForCountIn = 2,
        recording = 3,
        stopping = 4
    };

    MidiTrackRecorder();

    /** Arms for the track; refused (false, the callback dropped) unless idle. */
    bool arm (unsigned int trackUid, MidiSequenceRecorder::SegmentsCallback callback);

    /** Audio thread, once per block after the live input is final. */
    bool processBlock (const juce::MidiBuffer& input, int numSamples, const Transport::BlockPosition& block) noexcept;

    /** Armed or waiting: back to idle, without a callback (true). Recording: finishes the take,
        which reaches the callback (true). Idle or already stopping: false. */
    bool stopRecording();

    /** Back to idle, after the owner has taken a finished recording. */
    void reset();

    int getState() const noexcept { return state.load(); }

    /** Lowest and highest recorded positions in quarter notes, not below 0; (0, 0) before any. */
    std::pair<double, double> getRecordedRange() const noexcept;

    unsigned int getRecordingTrackUid() const noexcept { return trackUid.load(); }

    /** The inner recorder: the owner sets its rate and tempo; the track view draws its take. */
    MidiSequenceRecorder& getRecorder() noexcept { return recorder; }
    const MidiSequenceRecorder& getRecorder() const noexcept { return recorder; }

private:
    static constexpr double noRange = std::numeric_limits<double>::max();

    bool beginRecording (double ppq) noexcept;
    void recordBlock (const juce::MidiBuffer& input, int numSamples, const Transport::BlockPosition& block) noexcept;
    /** Captures the events at first .. first + count - 1, moved to the start of a block of count. */
    bool captureRange (const juce::MidiBuffer& input, int first, int count) noexcept;
    void widenStart (double ppq) noexcept;
    void widenEnd (double ppq) noexcept;

    std::atomic<int> state {idle};
    MidiSequenceRecorder recorder {false};
    std::atomic<unsigned int> trackUid {0};
    std::atomic<double> rangeStart {noRange};
    std::atomic<double> rangeEnd {0.0};
    juce::MidiBuffer shifted;

    JUCE_DECLARE_NON_COPYABLE (MidiTrackRecorder)
};

/** Adds a note for every note-on (non-zero velocity) of the recording that has a matched note-off
    and a positive length, moved by offsetTicks, as one recorded, announced edit per note. */
void addRecordedNotesToSequence (Core::Sequencer::NoteSequence& notes, const juce::MidiMessageSequence& recording,
                                 double offsetTicks);

} // namespace Quorel::Playback
