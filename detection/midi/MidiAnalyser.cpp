#include "detection/midi/MidiAnalyser.h"

#include "detection/DetectedChordClip.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ActionContext.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <utility>

namespace Quorel::Core::Analysis
{
namespace
{
// Notes and controllers are all the analyser reads; longer messages (system exclusive) are not queued.
constexpr int maxQueuedMessageSize = 3;
constexpr std::uint8_t allNotesOffController = 123;

constexpr Sequencer::ActionContext recordedEdit {};

} // namespace

MidiAnalyser::MidiAnalyser (Sequencer::UndoManager* manager) : undoManager (manager)
{
    queue.resize ((size_t) queueCapacity);
    scratch.reserve ((size_t) initialScratchSize);
    heldNoteList.reserve (128);
    chordCache.reserve (chordCacheLimit);
    startTimer (20);
}

MidiAnalyser::~MidiAnalyser()
{
    stopTimer();
    transaction.reset();
    masterReference.clear();
}

//==============================================================================
void MidiAnalyser::processBlock (const juce::MidiBuffer& midi) noexcept
{
    auto expected = 0;

    // A file analysis owns the queue: its events must not be interleaved with live ones.
    const auto queueTaken = processing.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    std::uint64_t dropped = 0;

    for (const auto metadata : midi)
    {
        if (metadata.numBytes <= 0 || metadata.numBytes > maxQueuedMessageSize)
            continue;

        if (!queueTaken || !queueEvent (metadata.data, metadata.numBytes, metadata.samplePosition))
            ++dropped;
    }

    if (queueTaken)
        processing.store (0, std::memory_order_release);

    if (dropped > 0)
        droppedEvents.fetch_add (dropped, std::memory_order_relaxed);
}

bool MidiAnalyser::queueEvent (const std::uint8_t* bytes, int size, int timestamp) noexcept
{
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    queue[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = {
        timestamp, (std::uint8_t) size, bytes[0], size > 1 ? bytes[1] : std::uint8_t {},
        size > 2 ? bytes[2] : std::uint8_t {}};
    return true;
}

//==============================================================================
void MidiAnalyser::setRecording (bool shouldRecord)
{
    if (shouldRecord)
    {
        recording.store (true);
        startRequested.store (true);
    }
    else
    {
        if (recording.load())
            stopRequested.store (true);

        recording.store (false);
    }
}

void MidiAnalyser::updateRecording (const DetectionParameters& parameters)
{
    setRecording (parameters.isRecording (DetectionParameters::detectMidi));
}

void MidiAnalyser::setArrangement (std::weak_ptr<Sequencer::Arrangement> arrangementToWriteTo)
{
    arrangement = std::move (arrangementToWriteTo);
}

void MidiAnalyser::beginTransaction (const char* name)
{
    // The old scope must close first: a scope opened while another is open is a no-op.
    transaction.reset();
    transaction = std::make_unique<Sequencer::ScopedTransaction> (undoManager, name);
}

void MidiAnalyser::timerCallback()
{
    if (stopRequested.exchange (false))
    {
        clearPendingState();
        transaction.reset();
        recording.store (false);
    }
    else if (startRequested.exchange (false))
    {
        // Switched on and off again before this tick: a scope opened now would never be closed and
        // would swallow every later edit.
        if (recording.load())
            beginTransaction (recordingTransactionName);
    }

    drainEvents();
}

//==============================================================================
void MidiAnalyser::drainEvents()
{
    const auto ready = fifo.getNumReady();
    scratch.clear();

    if (ready == 0)
        return;

    scratch.resize ((size_t) ready);

    {
        const auto reader = fifo.read (ready);
        auto index = 0;
        reader.forEach ([this, &index] (int slot) { scratch[(size_t) index++] = queue[(size_t) slot]; });
    }

    for (const auto& event : scratch)
        handleEvent (event);

    writeUnwrittenChord();
}

void MidiAnalyser::handleEvent (const QueuedEvent& event)
{
    const auto kind = event.status & 0xf0;
    const auto noteOrController = kind == 0x80 || kind == 0x90 || kind == 0xb0;

    // Note numbers index 128-note sets. A data byte of 128 or more is not MIDI, and a note or
    // controller message without both data bytes was cut short: either is skipped.
    if (((event.data1 | event.data2) & 0x80) != 0 || (noteOrController && event.size < 3))
        return;

    const auto noteOn = kind == 0x90 && event.data2 != 0;
    const auto noteOff = kind == 0x80 || (kind == 0x90 && event.data2 == 0);

    if (noteOn)
        heldNotes.set (event.data1);
    else if (noteOff)
    {
        if (heldNotes.any())
            heldNotes.reset (event.data1);
    }
    else if (kind == 0xb0 && event.data1 == allNotesOffController)
        heldNotes.reset();

    if (heldNotes.none())
    {
        newChordPending = true;
        notifyChordDetected ({});
    }
    else if (noteOn)
        handleNoteOn();
    else if (noteOff)
        notifyChordDetected (getChordOfHeldNotes());
}

void MidiAnalyser::clearPendingState()
{
    fifo.finishedRead (fifo.getNumReady());
    newChordPending = true;
    heldNotes.reset();
    previousNotes.reset();
    currentClipUid = 0;
    unwrittenChord.reset();
}

MidiAnalyser::NoteSetKey MidiAnalyser::keyOf (const NoteSet& notes) noexcept
{
    static const NoteSet lowWord {~0ull};
    return {(notes & lowWord).to_ullong(), (notes >> 64).to_ullong()};
}

std::shared_ptr<MusicTheory::Chord> MidiAnalyser::getChordOfHeldNotes()
{
    const auto key = keyOf (heldNotes);

    if (const auto cached = chordCache.find (key); cached != chordCache.end())
        return cached->second;

    heldNoteList.clear();

    for (auto [word, base] : {std::pair {key.low, 0}, std::pair {key.high, 64}})
        for (; word != 0; word &= word - 1)
            heldNoteList.push_back (base + std::countr_zero (word));

    auto chord = MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (heldNoteList);

    if (chordCache.size() >= chordCacheLimit)
        chordCache.clear();

    chordCache.emplace (key, chord);
    return chord;
}

//==============================================================================
void MidiAnalyser::handleNoteOn()
{
    const auto chord = getChordOfHeldNotes();
    notifyChordDetected (chord);

    if (!recording.load())
        return;

    const auto target = arrangement.lock();

    if (target == nullptr)
        return;

    const auto masterTrack = target->getMasterTrack();

    if (masterTrack == nullptr || chord == nullptr)
        return;

    const auto outcome = newChordPending ? Outcome::newChord : compareWithPrevious (*masterTrack);

    if (outcome == Outcome::newChord)
    {
        writeUnwrittenChord();
        newChordPending = false;
        newClipUnwritten = true;
        unwrittenChord = chord;
    }
    else if (outcome == Outcome::grownChord)
    {
        if (unwrittenChord == nullptr)
            newClipUnwritten = false;

        unwrittenChord = chord;
    }

    previousNotes = heldNotes;
}

MidiAnalyser::Outcome MidiAnalyser::compareWithPrevious (const Sequencer::Track& masterTrack) const
{
    if (previousNotes.none())
        return Outcome::nothing;

    // The clip held back counts as written; the track's own clips are listed only when the current one
    // is gone.
    const auto trackHasClips = (unwrittenChord != nullptr && newClipUnwritten) || masterTrack.hasClip (currentClipUid)
                               || !masterTrack.getClipUids().empty();

    if (!trackHasClips)
        return Outcome::nothing;

    const auto released = previousNotes & ~heldNotes;

    if (released.none())
        return heldNotes.count() > previousNotes.count() ? Outcome::grownChord : Outcome::nothing;

    // Some note was let go: the chord is new only when an added note brings a pitch class that none
    // of the notes kept from before has, so moving a note to another octave of a kept pitch class is
    // still the same chord.
    const auto kept = heldNotes & previousNotes;
    const auto added = heldNotes & ~previousNotes;
    std::bitset<12> keptPitchClasses;

    for (auto note = 0; note < 128; ++note)
        if (kept.test ((size_t) note))
            keptPitchClasses.set ((size_t) (note % 12));

    for (auto note = 0; note < 128; ++note)
        if (added.test ((size_t) note) && !keptPitchClasses.test ((size_t) (note % 12)))
            return Outcome::newChord;

    return Outcome::nothing;
}

void MidiAnalyser::writeUnwrittenChord()
{
    const auto chord = std::exchange (unwrittenChord, nullptr);
    const auto target = chord != nullptr ? arrangement.lock() : nullptr;
    const auto masterTrack = target != nullptr ? target->getMasterTrack() : nullptr;

    if (masterTrack == nullptr)
        return;

    if (newClipUnwritten)
        writeNewChord (*target, *masterTrack, *chord);
    else
        growChord (*target, *masterTrack, *chord);
}

void MidiAnalyser::writeNewChord (Sequencer::Arrangement& target, Sequencer::Track& masterTrack,
                                  const MusicTheory::Chord& chord)
{
    const auto length = (double) chordLength.load() * ticksPerQuarterNote;
    const auto clipUid = appendDetectedChordClip (target, masterTrack, chord, length, recordedEdit);
    if (clipUid == 0)
        return;

    currentClipUid = clipUid;
}

void MidiAnalyser::growChord (Sequencer::Arrangement& target, Sequencer::Track& masterTrack,
                              const MusicTheory::Chord& chord)
{
    // Only the clip this chord started is grown: the last clip by start may be an older one.
    if (currentClipUid == 0 || !masterTrack.hasClip (currentClipUid))
        return;

    const auto clip = target.getClip (currentClipUid);

    if (clip == nullptr || clip->getContentType() != Sequencer::Clip::noteSequenceContent)
        return;

    if (auto* sequence = clip->getNoteSequence())
        sequence->setFromChord (chord, recordedEdit);

    // The clip was named after the notes that started it ("C Unison"); it takes the name of the
    // chord it has grown into, the name the audio detection gives the same notes.
    const auto name = chord.getName (nullptr, false).toStdString();
    if (clip->getName() != name)
        clip->getProperties().set (Sequencer::ModelKeys::name, name, recordedEdit);
}

//==============================================================================
void MidiAnalyser::notifyChordDetected (const std::shared_ptr<MusicTheory::Chord>& chord)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        notifyObservers<Observer> ([&chord] (Observer* observer) { observer->onChordDetected (chord); });
        return;
    }

    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<MidiAnalyser> (this), chord]
        {
            if (auto* analyser = weakThis.get())
                analyser->notifyChordDetected (chord);
        });
}

//==============================================================================
bool MidiAnalyser::analyseFile (const juce::File& file)
{
    auto expected = 0;

    while (!processing.compare_exchange_weak (expected, 1, std::memory_order_acquire))
    {
        expected = 0;
        juce::Thread::yield();
    }

    const auto analysed = processMidiFile (file);
    processing.store (0, std::memory_order_release);
    return analysed;
}

std::vector<MidiAnalyser::FileEvent> MidiAnalyser::eventsOf (const juce::MidiMessageSequence& track)
{
    std::vector<FileEvent> events;
    events.reserve ((size_t) track.getNumEvents());

    // Note-ons still waiting for their note-off, by channel and note.
    std::bitset<16 * 128> open;

    for (const auto* holder : track)
    {
        const auto& message = holder->message;
        const auto size = message.getRawDataSize();
        const auto* bytes = message.getRawData();
        const auto tick = (std::int64_t) std::max (0.0, message.getTimeStamp());

        FileEvent event {tick, size, {}};

        if (size > 0 && size <= maxQueuedMessageSize)
        {
            // A data byte of 128 or more is not MIDI; the framework's reader passes such bytes on.
            if (bytes[0] < 0x80 || (size > 1 && bytes[1] >= 0x80) || (size > 2 && bytes[2] >= 0x80))
                continue;

            std::copy (bytes, bytes + size, event.bytes);
        }

        if (event.isNoteOn() || event.isNoteOff())
        {
            const auto key = (size_t) ((event.bytes[0] & 0x0f) * 128 + event.bytes[1]);

            // A note-on while the same note still sounds is ended by a note-off at the same moment,
            // as the framework would match it.
            if (event.isNoteOn() && open.test (key))
                events.push_back ({tick, 3, {(std::uint8_t) (0x80 | (event.bytes[0] & 0x0f)), event.bytes[1], 0}});

            open.set (key, event.isNoteOn());
        }

        events.push_back (event);
    }

    return events;
}

bool MidiAnalyser::processMidiFile (const juce::File& file)
{
    if (recording.load())
        stopRequested.store (true);

    recording.store (false);
    timerCallback();
    clearPendingState();

    if (!file.existsAsFile())
        return false;

    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return false;

    // Every event of a file becomes an object of its own; a file that can hold millions of them is no
    // chord progression. Read with a limit, as a device file has no size.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, (ssize_t) maxFileSize + 1);

    if ((juce::int64) data.getSize() > maxFileSize)
    {
        juce::Logger::writeToLog (file.getFullPathName() + ": too large for a MIDI file; not analysed");
        return false;
    }

    // Note-offs are matched here rather than by the framework, whose matching takes quadratic time.
    juce::MemoryInputStream bytes (data, false);
    juce::MidiFile midiFile;

    if (!midiFile.readFrom (bytes, false) || midiFile.getNumTracks() == 0)
        return false;

    std::vector<FileEvent> busiest;

    for (auto index = 0; index < midiFile.getNumTracks(); ++index)
        if (const auto* track = midiFile.getTrack (index))
            if (auto events = eventsOf (*track); events.size() > busiest.size())
                busiest = std::move (events);

    if (busiest.empty())
        return false;

    // The lane, the note sequences and the playback look over the new clips once, at the end.
    std::optional<Sequencer::UndoManager::ScopedBatch> batch;

    if (undoManager != nullptr)
        batch.emplace (*undoManager);

    if (const auto target = arrangement.lock())
    {
        std::vector<unsigned int> clipUids;

        for (const auto& entry : target->getClips())
            clipUids.push_back (entry.first);

        for (const auto uid : clipUids)
            target->deleteClip (uid, recordedEdit);
    }

    beginTransaction (fileTransactionName);
    recording.store (true);

    // A file larger than the queue is written in parts rather than cut short.
    const auto queueOrDrain = [this] (const FileEvent& event)
    {
        if (fifo.getFreeSpace() == 0)
            drainEvents();

        queueEvent (event.bytes, event.size,
                    (int) std::min<std::int64_t> (event.tick, std::numeric_limits<int>::max()));
    };

    // The track is in time order; the events of one tick keep their file order.
    for (size_t first = 0; first < busiest.size();)
    {
        auto last = first;
        while (last < busiest.size() && busiest[last].tick == busiest[first].tick)
            ++last;

        // Releases first, so a chord that changes on a beat is not merged with the one before it.
        for (auto i = first; i < last; ++i)
            if (busiest[i].isNoteOff())
                queueOrDrain (busiest[i]);

        for (auto i = first; i < last; ++i)
            if (busiest[i].isNoteOn())
                queueOrDrain (busiest[i]);

        first = last;
    }

    drainEvents();
    recording.store (false);
    batch.reset();
    transaction.reset();
    clearPendingState();
    return true;
}

} // namespace Quorel::Core::Analysis
