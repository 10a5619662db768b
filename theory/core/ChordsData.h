#pragma once

#include "theory/core/Chord.h"
#include "theory/core/ChordType.h"
#include "theory/core/Note.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class ChordTypeData;
class NotesData;
class Scale;

/**
    The process-wide chord library and recogniser: a prototype chord for every root and chord type (and for
    the thirteen interval names), copies of them by name or symbol, and the chord a set of notes forms.

    Everything is built when the library is created (under the singleton's lock), every root spelling
    included, and never changes afterwards, except for the octave that the typed chord search sets on the
    root index's chords on the message thread; recognition and the lookups by name, symbol and notes, which
    use chords of their own, may run on any thread.
*/
class ChordsData : public juce::DeletedAtShutdown
{
public:
    using NotePtr = std::shared_ptr<Note>;

    /** Builds the library from the process-wide note and chord-type tables, loading them first if needed. */
    ChordsData();

    ~ChordsData() override;

    /** A new copy of the prototype for a root name ("C", "C#/Db", "Db", "C#", ...) and a chord-type name, or an
        interval name in any letter case ("Maj Third"); an empty pointer for anything else and for "?". */
    ChordPtr getChordByName (const juce::String& rootName, const juce::String& typeName) const;

    /** A copy of the chord stored under exactly this symbol ("C#/Db min7", "C maj"), else the chord of the
        root name before the first blank and the type name after it. */
    ChordPtr getChordBySymbol (const juce::String& symbol) const;

    /** The library's chords on a root, one per chord type in table order; empty for a note that is not a root.
        The chords are shared: copy one before changing it. */
    std::vector<ChordPtr> getChordsByRootNote (const NotePtr& root) const;

    /** Every root's chords, keyed by the note object. Shared chords, whose octave only the typed chord
        search sets (searchChordsByText). */
    const std::map<NotePtr, std::vector<ChordPtr>>& getRootIndex() const noexcept { return chordsByRoot; }

    /** The shared chord without notes (type "Rest", root the empty note). */
    ChordPtr getRestChord() const noexcept { return restChord; }

    /** The chord the MIDI notes form, voiced on exactly those notes (ascending). The first note given is the
        preferred root when several roots fit. An empty list gives the shared rest chord; any non-empty list of
        notes from 0 to 127 gives a chord (at worst of type "?"); a note outside 0 to 127 gives an empty pointer. */
    ChordPtr getChordForMidiNotes (const std::vector<int>& midiNotes) const;

    /** A copy of the library chord the voicing's notes form (octave 3, the type's own voicing), or an empty
        pointer. */
    ChordPtr getChordForVoicing (const VoicingPtr& voicing) const;

    /** The same with the voicing's offsets read as steps of the scale. */
    ChordPtr getChordForVoicingInScale (const VoicingPtr& voicing, const Scale& scale) const;

    /** Copies of the library chords found on each of the notes as root, in note order (repeats ignored); a set
        without a fifth is tried again with a perfect fifth added. */
    std::vector<ChordPtr> getCandidateChords (const std::vector<NotePtr>& notes) const;

    /** True for exactly three notes of which one has the others a third (3 or 4) and a fifth (7) above it. */
    static bool isMajorOrMinorTriad (const std::vector<NotePtr>& notes);

    JUCE_DECLARE_SINGLETON (ChordsData, false)

private:
    struct Candidate
    {
        int rootPitchClass = -1;
        ChordTypePtr type;
    };

    using PitchClasses = std::vector<int>;

    enum class Selection
    {
        playedNotes, // triad rule with the "maj add 11" exception
        voicing      // exactly three notes keep three-degree types
    };

    void buildLibrary();
    const Chord* getPrototype (int rootPitchClass, const ChordType& type) const;
    void findCandidates (const PitchClasses& pitchClasses, std::vector<Candidate>& candidates) const;
    bool selectCandidate (const PitchClasses& pitchClasses, int preferredPitchClass, Selection selection,
                          Candidate& chosen) const;
    ChordPtr copyOfCandidate (const Candidate& candidate) const;
    ChordPtr chordForVoicingNotes (const std::vector<NotePtr>& notes) const;
    ChordPtr recogniseUnmatched (const std::vector<int>& sortedMidiNotes, int preferredPitchClass) const;
    juce::String findTriadWithTensions (const std::vector<int>& lowestPerPitchClass, int preferredPitchClass) const;
    static bool isMajorOrMinorTriad (const PitchClasses& pitchClasses) noexcept;

    const NotesData& notesData;
    const ChordTypeData& chordTypeData;

    std::map<juce::String, ChordPtr> chordsBySymbol;
    ChordPtr restChord;
    std::map<NotePtr, std::vector<ChordPtr>> chordsByRoot;

    // Prototypes by root pitch class and chord-type index, for recognition without building symbol texts.
    std::array<std::vector<ChordPtr>, 12> prototypesByIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordsData)
};

} // namespace Quorel::Core::MusicTheory
