#pragma once

#include "playback/live/PlaybackTiming.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Quorel
{

/** Records the MIDI of successive audio blocks, timed in ticks, split into segments.

    The audio thread writes short messages into storage reserved at construction and never
    allocates, locks or waits; the message thread builds MIDI sequences from it. Times are ticks
    relative to the first event, or absolute from the start of the timeline when the owner says so.
    A finished recording reaches the segments callback on the message thread.

    Threads: the getters, requestClear and setCallback on the message thread; capture,
    startRecording, finishSegment and setSegmentStart on the audio thread; setRecording on any.
*/
class MidiSequenceRecorder : private juce::Timer
{
public:
    struct RecordingSegment
    {
        std::shared_ptr<juce::MidiMessageSequence> sequence;
        double startPpq = 0.0;
        double endPpq = 0.0;
    };

    using SegmentsCallback = std::function<void (std::vector<RecordingSegment>)>;

    /** Events beyond these are dropped (and counted) until the next recording starts. */
    static constexpr int eventCapacity = 1 << 17;
    static constexpr int segmentCapacity = 4096;

    explicit MidiSequenceRecorder (bool timesRelativeToFirstEvent = true);
    ~MidiSequenceRecorder() override;

    /** The owner's sample rate and tempo; audio thread (or before any audio). */
    void setSampleRate (double rate) noexcept { timing.sampleRate = rate; }
    void setBpm (double bpm) noexcept { timing.bpm = bpm; }
    const Playback::PlaybackTiming& getTiming() const noexcept { return timing; }

    /** Any thread; only raises a request. On: a new recording starts with the first block after
        the last one was handed over (a running one is finished first). Off: the next block
        finishes the recording. */
    void setRecording (bool on);

    bool isRecording() const noexcept { return recording.load(); }

    /** Audio thread: starts a new recording at once, from time 0. False while the last recording
        has not yet been handed to the message thread. */
    bool startRecording() noexcept;

    /** Records one block; true when it was recorded (recording, with a positive tick rate), even
        when it held no events. A pending stop finishes the recording instead. Audio thread. */
    bool capture (const juce::MidiBuffer& midi, int numSamples) noexcept;

    /** Closes the current segment, ending its held notes at the current time. Audio thread. */
    void finishSegment() noexcept;

    /** Ends the held notes, then moves the clock to the position; the next segment starts there.
        Audio thread. */
    void setSegmentStart (double ppq) noexcept;

    /** Receives the segments of every finished recording, on the message thread. */
    void setCallback (SegmentsCallback newCallback);

    /** The sequence of the newest finished segment; empty when it holds no event or was cleared. */
    std::shared_ptr<juce::MidiMessageSequence> getRecording() const;

    /** Every event recorded so far, note pairs matched; null when not recording. The caller owns
        the result. */
    juce::MidiMessageSequence* getRecordedSequence() const;

    /** Drops the newest finished segment. */
    void requestClear();

    /** Hands over a finished recording now instead of at the next poll; message thread. */
    void dispatchPendingRecording() { handOver(); }

    /** How often the message thread looks for a finished recording; the audio thread posts nothing. */
    static constexpr int handOverPollMs = 10;

    /** Events dropped since the recording started because the storage was full. */
    int getDroppedEventCount() const noexcept { return droppedEvents.load(); }

private:
    struct Event
    {
        double time = 0.0;
        std::array<juce::uint8, 3> bytes {};
        juce::uint8 size = 0;
    };

    struct Segment
    {
        double startPpq = 0.0;
        double endPpq = 0.0;
        int firstEvent = 0;
        int endEvent = 0;
    };

    void handOver();
    void timerCallback() override { handOver(); }
    void applyStart() noexcept;
    void append (const juce::uint8* data, int size, double time) noexcept;
    void closeHeldNotes() noexcept;
    std::shared_ptr<juce::MidiMessageSequence> makeSequence (int firstEvent, int endEvent) const;

    static constexpr int noChannel = 0;

    Playback::PlaybackTiming timing;
    const bool relativeToFirstEvent;
    std::atomic<bool> recording {false};
    std::atomic<bool> startRequested {false};
    std::atomic<bool> stopRequested {false};
    /** A finished recording waits for the message thread; no new one starts until it is taken. */
    std::atomic<bool> handOverPending {false};

    std::array<int, 128> heldChannels {};
    double currentTime = 0.0;
    double firstEventTime = 0.0;
    double segmentStart = 0.0;

    // Written by the audio thread up to the published counts, read by the message thread below
    // them; reset only while no reader can be looking (see startRecording).
    std::vector<Event> events;
    std::vector<Segment> segments;
    std::atomic<int> eventCount {0};
    std::atomic<int> segmentCount {0};
    int currentFirstEvent = 0;
    std::atomic<int> droppedEvents {0};

    // Message thread.
    std::shared_ptr<juce::MidiMessageSequence> lastSegment;
    SegmentsCallback callback;

    JUCE_DECLARE_NON_COPYABLE (MidiSequenceRecorder)
};

} // namespace Quorel
