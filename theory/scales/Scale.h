#pragma once

#include "theory/core/Note.h"
#include "theory/scales/ScaleId.h"
#include "theory/scales/ScaleType.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Chord;

/**
    One scale type on one root: its notes in formula order, their degrees, numerals and spelled names, and the
    tables that carry played keys into the scale.

    The scale library creates every scale once; everything else shares them by pointer. Apart from the
    diatonic-chord cache, a scale never changes after construction and may be read from any thread.
*/
class Scale
{
public:
    using NotePtr = std::shared_ptr<Note>;
    using ScaleTypePtr = std::shared_ptr<const ScaleType>;
    using ChordPtr = std::shared_ptr<Chord>;

    Scale (NotePtr root, ScaleTypePtr type);

    ScaleId getScaleId() const noexcept { return id; }
    const NotePtr& getRootNote() const noexcept { return root; }
    const ScaleTypePtr& getScaleType() const noexcept { return type; }

    /** A copy of the notes in formula order; they are the note table's own objects. */
    std::vector<NotePtr> getNotes() const { return notes; }

    /** The number of notes, without copying them. */
    int getNumNotes() const noexcept { return (int) notes.size(); }

    /** The note at a position in formula order, or an empty pointer. */
    NotePtr getNote (int position) const;

    /** The same without sharing ownership, for hot loops. */
    const Note* getNoteIfPresent (int position) const noexcept
    {
        return juce::isPositiveAndBelow (position, (int) notes.size()) ? notes[(size_t) position].get() : nullptr;
    }

    /** The scale's pitch classes as bits (bit p for pitch class p). */
    std::uint16_t getPitchClassMask() const noexcept { return pitchClassMask; }

    bool hasSevenNotes() const noexcept { return notes.size() == 7; }
    bool isMinor() const noexcept { return type->isMinor(); }

    /** The root's plain name ("C#/Db"), a blank and the type name: the name the library finds it by. */
    juce::String getName() const;
    juce::String getNameWithFlats() const;
    juce::String getNameWithSharps() const;

    bool containsPitchClass (int pitchClass) const noexcept
    {
        return juce::isPositiveAndBelow (pitchClass, 12) && (pitchClassMask & (1u << pitchClass)) != 0;
    }

    bool containsNote (const Note& note) const noexcept { return containsPitchClass (note.pitchClass); }

    /** False for an empty list. */
    bool containsAllNotes (const std::vector<NotePtr>& notesToTest) const;

    /** False for a chord without notes. */
    bool containsChord (const Chord& chord) const;

    /** How many of the MIDI notes lie in the scale. */
    int countNotesInScale (const std::vector<int>& midiNotes) const;

    /** The position of a pitch class's note in the scale, or -1. */
    int getNoteIndex (int pitchClass) const;

    /** The formula entry of a pitch class ("b3"), or the empty text. */
    juce::String getFormulaDegree (int pitchClass) const;

    /** The numeral of a pitch class's degree, accidentals dropped ("b3" reads "III"), or the empty text. */
    juce::String getRomanNumeral (int pitchClass) const;

    bool hasNumeral (const juce::String& numeral) const;

    /** The note stored under a numeral; when a numeral occurs twice the later note holds it. */
    NotePtr getNoteForNumeral (const juce::String& numeral) const;

    /** The note names that result from spelling the scale from a natural letter, one letter per degree. */
    juce::StringArray spellNotes (const juce::String& letter) const;

    /** The scale's own spelling of one of its pitch classes ("Gb" in Db major), or the empty text. */
    juce::String getSpelledNoteName (int pitchClass) const;

    /** The spelled names joined with ", ". */
    juce::String getNoteNamesText() const;

    /** Any note's name in this scale's context: spelled when in the scale, else sharp or plain. */
    juce::String getNoteName (const Note& note) const;

    /** The scale's MIDI notes from the root at a chord octave (octave 3 puts C on 60) up to the root an octave up. */
    std::vector<int> getScaleMidiNotes (int octave) const;

    NotePtr getTritoneNote() const;

    /** The scale on the same root of the family's next mode, or an empty pointer when that degree is missing. */
    std::shared_ptr<Scale> getNextMode() const;

    /** Per pitch class, the step in semitones (-2 to +2) that leads to a nearby scale note; 0 inside the scale. */
    const std::map<int, int>& getResolutionByPitchClass() const noexcept { return resolutionByPitchClass; }

    /** Per MIDI note, the note that key plays when white keys play the scale's degrees, or -1. */
    const std::map<int, int>& getWhiteKeyMap() const noexcept { return whiteKeyMap; }

    const juce::String& getRootSpelling() const noexcept { return rootSpelling; }
    const juce::String& getOtherRootSpelling() const noexcept { return otherRootSpelling; }

    /** Stacks up to count scale notes in thirds from a root in the scale, each above the one before, starting
        at the root's pitch class in a chord octave. Degrees the scale lacks leave gaps, so fewer notes may come
        back; a root outside the scale gives two empty lists. */
    std::pair<std::vector<NotePtr>, std::vector<int>> stackThirds (const NotePtr& chordRoot, int count,
                                                                   int octave) const;

    /** The library chord of count stacked thirds on a root, sounding exactly the stacked notes, or an empty
        pointer when fewer notes stack or they form no chord. */
    ChordPtr buildChordOnNote (const NotePtr& chordRoot, int count, int octave) const;

    /** The triad on each scale note, those below the root's pitch class an octave up. */
    std::vector<ChordPtr> getTriads (int octave) const;

    /** The chord of count stacked thirds on each scale note; with wrap, chords rooted below the scale's root
        are raised an octave. */
    std::vector<ChordPtr> getDiatonicChords (int count, bool wrap, int octave) const;

    /** Whether the triad the scale builds on a note is a minor chord. */
    bool isMinorTriadOn (const NotePtr& note) const;

    /** Collects, once, the library chords on each scale note that lie wholly in the scale. */
    void buildDiatonicChordCache() const;

    /** A copy of the cached chords on a root; empty for a note outside the scale. */
    std::vector<ChordPtr> getDiatonicChordsForRoot (const NotePtr& chordRoot) const;

    /** The chord's numeral in this scale (lower case when minor), a blank, and its superscript without "M" or
        "m", the numeral in one font and the superscript in the other. */
    juce::AttributedString getRomanNumeralText (const Chord& chord, const juce::Font& numeralFont,
                                                const juce::Font& superscriptFont) const;

private:
    void chooseSpelling();
    void buildResolutionTable();
    void buildWhiteKeyMap();

    // Guards the reading of the spelling letter and the diatonic-chord cache.
    juce::CriticalSection lock;
    ScaleId id;
    juce::String spellingLetter;
    juce::String rootSpelling;
    juce::String otherRootSpelling;
    NotePtr root;
    ScaleTypePtr type;
    std::map<int, int> indexByPitchClass;
    std::map<int, int> resolutionByPitchClass;
    std::map<int, int> whiteKeyMap;
    std::vector<NotePtr> notes;
    std::map<juce::String, NotePtr> noteByNumeral;
    std::uint16_t pitchClassMask = 0;
    mutable bool chordCacheBuilt = false;
    mutable std::map<NotePtr, std::vector<ChordPtr>> chordCache;

    JUCE_DECLARE_NON_COPYABLE (Scale)
};

} // namespace Quorel::Core::MusicTheory
