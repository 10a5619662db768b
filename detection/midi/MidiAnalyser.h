#pragma once

#include "detection/DetectionParameters.h"
#include "sequencer/observers/IObserver.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Chord;
}

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;
class UndoManager;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Core::Analysis
{

/** Detects chords in the MIDI that reaches the plug-in and, while detection records, writes one chord
    clip per new chord to the master track of the analysis arrangement. Also analyses MIDI files.

    The audio thread only copies events into a lock-free queue; a 20 ms timer on the message thread
    drains it, keeps the held notes, names their chord and edits the model.
*/
class MidiAnalyser : public juce::Timer, public Sequencer::ISubject
{
public:
    class Observer : public Sequencer::IObserver
    {
    public:
        /** An empty pointer means that no note is held any more. The chord is shared with later
            detections of the same notes: copy it before changing it.
        */
        virtual void onChordDetected (const std::shared_ptr<MusicTheory::Chord>&) {}
    };

    /** Slots of the event queue; one always stays free, so it holds one event fewer. */
    static constexpr int queueCapacity = 1 << 20;
    static constexpr int initialScratchSize = 4096;
    static constexpr double ticksPerQuarterNote = 960.0;
    static constexpr float defaultChordLength = 4.0f;
    static constexpr const char* recordingTransactionName = "MidiAnalyser::setRecordingState";
    static constexpr const char* fileTransactionName = "MidiAnalyser::processMidiFile";

    /** Larger files are not analysed. */
    static constexpr juce::int64 maxFileSize = 4 * 1024 * 1024;

    /** Reserves the queue and scratch storage and starts the 20 ms timer. */
    explicit MidiAnalyser (Sequencer::UndoManager* undoManager);
    ~MidiAnalyser() override;

    /** Audio thread: copies the block's short events into the queue. Never waits and never allocates;
        drops the block while a file analysis holds the queue, and drops events the full queue cannot take.
        Both kinds of drop are counted.
    */
    void processBlock (const juce::MidiBuffer& midi) noexcept;

    /** Any thread: events processBlock could not queue since construction. */
    std::uint64_t getNumDroppedEvents() const noexcept { return droppedEvents.load (std::memory_order_relaxed); }

    /** Message thread: runs pending start and stop requests, then drains the queue. */
    void timerCallback() override;

    /** Any thread. Recording starts and stops at the next timer tick. */
    void setRecording (bool shouldRecord);
    bool isRecording() const noexcept { return recording.load(); }

    /** Any thread: records while "detect_rec" is on and "rec_modes" is "Detect MIDI". */
    void updateRecording (const DetectionParameters& parameters);

    /** Any thread. Length of each recorded clip in quarter notes. */
    void setChordLength (float beats) noexcept { chordLength.store (beats); }
    float getChordLength() const noexcept { return chordLength.load(); }

    /** Message thread. The arrangement recording writes to. */
    void setArrangement (std::weak_ptr<Sequencer::Arrangement> arrangementToWriteTo);

    /** Message thread: stops a running recording, empties the analysis arrangement and writes one clip
        per chord of the file's busiest track, as one undo step. False when the file cannot be read or
        holds no events; the pending state is cleared in every case.
    */
    bool analyseFile (const juce::File& file);

    /** Tells the observers; from another thread the call is posted to the message thread. */
    void notifyChordDetected (const std::shared_ptr<MusicTheory::Chord>& chord);

private:
    enum class Outcome
    {
        nothing,
        newChord,
        grownChord
    };

    bool processMidiFile (const juce::File& file);
    void drainEvents();
    void clearPendingState();
    void handleNoteOn();
    Outcome compareWithPrevious (const Sequencer::Track& masterTrack) const;
    /** Writes the chord held back during a drain: a new clip, or the notes of the clip it grew. */
    void writeUnwrittenChord();
    void writeNewChord (Sequencer::Arrangement& target, Sequencer::Track& masterTrack, const MusicTheory::Chord& chord);
    void growChord (Sequencer::Arrangement& target, Sequencer::Track& masterTrack, const MusicTheory::Chord& chord);
    std::shared_ptr<MusicTheory::Chord> getChordOfHeldNotes();

    /** A short MIDI message as the queue holds it; bytes past its size are 0. */
    struct QueuedEvent
    {
        std::int32_t timestamp = 0; // sample position within its block, or the tick of a file event
        std::uint8_t size = 0;
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
    };

    static_assert (std::is_trivially_copyable_v<QueuedEvent> && sizeof (QueuedEvent) == 8);

    /** An event of a MIDI file; longer messages keep only their size, as they are never queued. */
    struct FileEvent
    {
        std::int64_t tick = 0;
        int size = 0;
        std::uint8_t bytes[3] {};

        bool isShort() const noexcept { return size == 3; }
        bool isNoteOn() const noexcept { return isShort() && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0; }
        bool isNoteOff() const noexcept
        {
            return isShort() && ((bytes[0] & 0xf0) == 0x80 || ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0));
        }
    };

    /** The track's events whose bytes are MIDI, with a note-off added before a note-on of a note that
        still sounds. */
    static std::vector<FileEvent> eventsOf (const juce::MidiMessageSequence& track);

    void handleEvent (const QueuedEvent& event);
    bool queueEvent (const std::uint8_t* bytes, int size, int timestamp) noexcept;
    void beginTransaction (const char* name);

    using NoteSet = std::bitset<128>;

    /** A held-note set as two words, the key of the chord cache. */
    struct NoteSetKey
    {
        std::uint64_t low = 0;
        std::uint64_t high = 0;

        bool operator== (const NoteSetKey&) const = default;
    };

    struct NoteSetKeyHash
    {
        size_t operator() (const NoteSetKey& key) const noexcept
        {
            return (size_t) (key.low * 0x9e3779b97f4a7c15ull ^ (key.high + 0x632be59bd9b4e019ull));
        }
    };

    static NoteSetKey keyOf (const NoteSet& notes) noexcept;

    juce::AbstractFifo fifo {queueCapacity};
    std::vector<QueuedEvent> queue;
    std::vector<QueuedEvent> scratch;
    std::atomic<int> processing {0};
    std::atomic<std::uint64_t> droppedEvents {0};
    std::atomic<float> chordLength {defaultChordLength};
    std::atomic<bool> recording {false};
    std::atomic<bool> startRequested {false};
    std::atomic<bool> stopRequested {false};
    NoteSet heldNotes;
    NoteSet previousNotes;
    std::vector<int> heldNoteList;

    // The same voicings come back all the time; naming one takes the chord library a microsecond or so.
    static constexpr size_t chordCacheLimit = 1024;
    std::unordered_map<NoteSetKey, std::shared_ptr<MusicTheory::Chord>, NoteSetKeyHash> chordCache;
    bool newChordPending = true;

    // The clip that the notes held now belong to; grown chords edit it and no other.
    unsigned int currentClipUid = 0;

    // A drain writes each chord once, complete, rather than note by note: the chord of the held notes
    // waits here until another chord starts or the drain ends. newClipUnwritten: it starts a clip.
    std::shared_ptr<MusicTheory::Chord> unwrittenChord;
    bool newClipUnwritten = false;

    Sequencer::UndoManager* undoManager;
    std::unique_ptr<Sequencer::ScopedTransaction> transaction;
    std::weak_ptr<Sequencer::Arrangement> arrangement;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiAnalyser)
    JUCE_DECLARE_NON_COPYABLE (MidiAnalyser)
};

} // namespace Quorel::Core::Analysis
