#pragma once

#include "detection/analysis/PitchClassProfile.h"
#include "theory/core/Chord.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Quorel::Core::Analysis
{
/**
    Turns a stream of per-frame chroma vectors into detected chords.

    Every frame's treble and bass vectors go into two stores. Once the treble store holds minVectors vectors,
    each new frame condenses the stores into two profiles, picks notes from them, names the notes with the
    chord library, stabilises the result over several decisions and trims the stores to half. A chord is
    emitted once a different one has replaced it, or when flushPending is called (silence, end of a file).

    Emitted chords are fresh objects owned by the receiver, at octave 2 in root position; the chords the
    lookup returns are never changed, so a lookup may hand out shared library chords.

    Not thread-safe: one thread (the analysis thread, or whoever serialises with it) drives an instance.
*/
class ChordDecider
{
public:
    using ChordPtr = std::shared_ptr<MusicTheory::Chord>;

    /** Names a list of MIDI notes (ascending); an empty pointer when nothing matches. */
    using ChordLookup = std::function<ChordPtr (const std::vector<int>& midiNotes)>;

    /** Receives each emitted chord, in order. */
    using ChordSink = std::function<void (ChordPtr)>;

    struct ProfileEntry
    {
        int pitchClass = 0;
        float strength = 0.0f;

        bool operator== (const ProfileEntry&) const = default;
    };

    /** Twelve pitch classes with their strengths; strongest first unless a function says otherwise. */
    using Profile = std::array<ProfileEntry, 12>;

    struct NoteSelection
    {
        /** An optional bass note (pitch class + 48), then treble notes (pitch class + 60), strongest first. */
        std::vector<int> midiNotes;

        /** Population standard deviation of the normalised treble strengths: low for a flat profile. */
        float spread = 0.0f;
    };

    static constexpr int minVectors = 8;
    static constexpr int emittedOctave = 2;
    static constexpr float bassNoteThreshold = 0.35f;
    static constexpr float minSpread = 0.2f;
    static constexpr int minNotes = 3, maxNotes = 5;
    static constexpr int maxAcceptableSteps = 5;

    /** A decider that names notes with lookup, or with the process-wide chord library when lookup is empty. */
    explicit ChordDecider (ChordSink sink, ChordLookup lookup = {});

    /** Appends one frame's chroma (bin 0 is A). When the stores then hold enough vectors, computes the
        profiles, decides and trims the stores; returns whether it decided. */
    bool addFrame (const Dsp::PitchClassVector& treble, const Dsp::PitchClassVector& bass);

    /** Computes the profiles from the stores (at least minVectors treble vectors); false, changing nothing,
        with fewer. */
    bool computeProfiles();

    /** One decision on the current profiles. */
    void decide();

    /** One decision on given profiles (each strongest first), which become the current ones. */
    void decide (const Profile& treble, const Profile& bass);

    /** Emits the chord being confirmed, if any. */
    void flushPending();

    /** Drops the stores' older half once the treble store holds at least minVectors vectors. */
    void trimStores();

    /** Forgets the profile history (the history count becomes 0). */
    void clearHistory();

    /** Forgets the pending and the last emitted chord. */
    void clearChords();

    /** Empties both chroma stores. */
    void clearStores();

    ChordPtr getPendingChord() const noexcept { return pendingChord; }
    ChordPtr getLastEmittedChord() const noexcept { return lastEmittedChord; }
    int getHistoryCount() const noexcept { return historyCount; }
    int getNumStoredVectors() const noexcept { return (int) trebleStore.size(); }
    const Profile& getTrebleProfile() const noexcept { return trebleProfile; }
    const Profile& getBassProfile() const noexcept { return bassProfile; }

    /** The weighted mean of chroma vectors (oldest first), by pitch class, strongest first. The weights
        favour the seventh-oldest vector. */
    static Profile weightedMean (const std::vector<Dsp::PitchClassVector>& vectors);

    /** Picks the notes of a treble and a bass profile, both strongest first. */
    static NoteSelection selectNotes (const Profile& treble, const Profile& bass);

    /** Weights a profile (strongest first) by each entry's interval above a root pitch class, favouring the
        intervals that the ranking suggests belong to the chord, and sorts it again. */
    static Profile reweight (const Profile& profile, int rootPitchClass);

    /** A named chord of at most maxAcceptableSteps formula steps, without "(sus" or "(no3 " in its name. */
    static bool isAcceptable (const MusicTheory::Chord* chord);

    /** True for a missing chord and for the chord library's catch-all type. */
    static bool isUnnamed (const MusicTheory::Chord* chord);

    /** Same root and same third; the minor flags must agree unless either type is a suspended, third-less
        or power chord. */
    static bool isSameChord (const MusicTheory::Chord& a, const MusicTheory::Chord& b);

    /** Sorts entries strongest first; equal strengths keep their order. */
    static void sortByStrength (Profile& profile);

private:
    using History = std::deque<Profile>; // each sorted by pitch class

    ChordPtr lookUp (const NoteSelection& selection) const;
    void restartHistory();
    ChordPtr historyChord();
    ChordPtr historyChordOfRemaining() const;
    void emit (const ChordPtr& chord);

    ChordSink sink;
    ChordLookup lookup;

    std::vector<Dsp::PitchClassVector> trebleStore, bassStore;
    Profile trebleProfile {}, bassProfile {};
    History trebleHistory, bassHistory;
    int historyCount = 0;
    ChordPtr pendingChord, lastEmittedChord;
};

} // namespace Quorel::Core::Analysis
