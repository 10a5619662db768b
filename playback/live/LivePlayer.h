#pragma once

#include "playback/live/PlaybackTiming.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <optional>
#include <set>

namespace Quorel::Playback
{

/** Plays one MIDI sequence (time stamps in ticks, note pairs matched) block by block on the audio
    thread, optionally looping, and ends the notes it started when the sequence is replaced.

    A replacement can let notes ring on: a note the new sequence also holds at the switch point is
    not struck again; with legato, a note of the old sequence that would end soon rings to its old
    end; with chase, notes of the new sequence already in progress are started. Everything runs on
    the audio thread except the progress getters, which read atomics.

    The player never frees a sequence it is handed: the caller keeps its own reference, so the last
    one is dropped off the audio thread.
*/
class LivePlayer
{
public:
    using SequencePtr = std::shared_ptr<const juce::MidiMessageSequence>;

    struct StartOptions
    {
        /** Begin the new sequence at tick 0, instead of at the old position within its length. */
        bool restart = false;
        /** Notes the next flush leaves sounding. */
        std::optional<std::set<int>> keepNotes;
        /** Ticks: the shortest remaining length a chased note needs, and the window within which a
            note of the old sequence rings on with legato. Absent: no chase, no legato. */
        std::optional<double> chaseWindow;
        bool legato = false;
    };

    /** Where the note-offs of a pending flush go; out when use is clear. */
    struct NoteOffTarget
    {
        juce::MidiBuffer* buffer = nullptr;
        bool use = false;
    };

    explicit LivePlayer (PlaybackTiming timing = {});

    /** Audio thread, between renders. */
    void setTiming (const PlaybackTiming& newTiming) noexcept { timing = newTiming; }
    const PlaybackTiming& getTiming() const noexcept { return timing; }

    /** Replaces the sequence (null stops); the next render sends what the hand-over needs. Audio
        thread. The velocity, clamped to 0..1, scales every note-on. */
    void setSequence (SequencePtr sequence, float velocity, const StartOptions& options);

    /** Emits the messages due in samples startSample .. startSample + numSamples - 1 into out.
        False once nothing plays or the end has been passed; true for 0 samples (nothing done), a
        clock without tempo, or while the position lies within the playing length. Audio thread. */
    bool renderBlock (juce::MidiBuffer& out, int numSamples, int startSample, NoteOffTarget flushTarget);

    /** Position over the playing length after the last render; -1 when nothing plays. Any thread. */
    float getProgress() const noexcept { return progress.load(); }

    /** The last rendered position over length, within 0..1; -1 without a sequence or for a
        non-positive length. Any thread. */
    float progressAgainst (double lengthTicks) const noexcept;

    bool hasSequence() const noexcept { return sequenceSet.load(); }

private:
    static constexpr int numNotes = 128;
    static constexpr int noChannel = 0;

    using EventHolder = juce::MidiMessageSequence::MidiEventHolder;
    using SoundingAt = std::array<const EventHolder*, numNotes>;

    struct Tail
    {
        int channel = noChannel;
        double end = 0.0;
    };

    struct BlockClock
    {
        int startSample = 0;
        int lastSample = 0;
        double ticksPerSample = 0.0;
    };

    /** Period of the loop in ticks, or -1 when the sequence does not loop. */
    double loopPeriod() const noexcept;

    /** Each note's note-on of the sequence that sounds at the position, or null. */
    static SoundingAt notesSoundingAt (const juce::MidiMessageSequence& sequence, double position) noexcept;
    static double endOf (const EventHolder& noteOn) noexcept;
    /** The first event at or after the tick. */
    static int firstIndexAtOrAfter (const juce::MidiMessageSequence& sequence, double tick) noexcept;

    /** With the lock held: keeps the notes whose tails still ring and those the new sequence holds
        across the switch point. */
    void keepNotesRingingAcrossSwitch() noexcept;
    /** With the lock held: legato, a note of the old sequence ending within the window rings to its end. */
    void ringOldNotesOn (const juce::MidiMessageSequence& old, double chaseWindow) noexcept;
    /** Whether the events from searchFrom strike the note on the channel before the end tick. */
    static bool isStruckBefore (const juce::MidiMessageSequence& events, int searchFrom, int note, int channel,
                                double end) noexcept;

    void addMessage (juce::MidiBuffer& out, const juce::MidiMessage& message, int sample);
    void addScaledEvent (juce::MidiBuffer& out, const juce::MidiMessage& message, int sample);
    void flush (juce::MidiBuffer& out, int sample);
    void emitTails (juce::MidiBuffer& out, const BlockClock& clock, double ticksInBlock);
    void chase (juce::MidiBuffer& out, int sample);
    void emitRange (juce::MidiBuffer& out, const BlockClock& clock, double endTick, double tickOffset);
    bool isSounding (int note) const noexcept { return soundingChannels[(size_t) note] != noChannel; }

    PlaybackTiming timing;
    std::array<int, numNotes> soundingChannels {};
    SequencePtr sequence;
    std::array<std::optional<Tail>, numNotes> tails {};
    juce::SpinLock lock;
    double position = 0.0;
    double sequenceLength = 0.0;
    std::atomic<double> renderedPosition {0.0};
    std::atomic<bool> sequenceSet {false};
    std::atomic<float> progress {0.0f};
    bool flushPending = false;
    float velocity = 1.0f;
    std::bitset<numNotes> keepNotes;
    double chaseMinimum = 0.0;
    bool chasePending = false;
};

} // namespace Quorel::Playback
