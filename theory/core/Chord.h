#pragma once

#include "theory/core/ChordType.h"
#include "theory/core/Note.h"
#include "theory/core/Voicing.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class ChordsData;
class Scale;

/**
    A chord value: root, type, notes, the voicing that places them and the MIDI notes it gives at the chosen
    octave and inversion. Every setter rebuilds the MIDI notes at once. Copies share the immutable note, type
    and voicing objects.

    Octaves count from MIDI note 24: octave 3 puts offset 0 of a C root on middle C (60).
*/
class Chord
{
public:
    using NotePtr = std::shared_ptr<Note>;

    static constexpr int defaultOctave = 3;

    /** The chord of a type on a root; one note per formula entry, compound degrees reduced to a pitch class. */
    Chord (NotePtr root, ChordTypePtr type, int octave = defaultOctave, int inversion = 0);

    /** A chord read from a voicing alone, named by the process-wide chord library. Unrecognised note sets get a
        derived type: "unison", an interval name ("maj second") or "?". */
    explicit Chord (VoicingPtr voicing, int octave = defaultOctave, int inversion = 0);

    /** The same, recognised by the given library. */
    Chord (VoicingPtr voicing, int octave, int inversion, const ChordsData& library);

    /** A chord-set voicing in a scale: absolute voicings ("song", "artist", "user", "voicing", "community")
        read as above; any other voicing's offsets are read as steps of the scale, and steps the scale lacks
        are dropped. */
    Chord (const Scale& scale, VoicingPtr voicing, int octave = defaultOctave, int inversion = 0);

    /** Every member given; the MIDI notes are built from them. */
    Chord (NotePtr root, ChordTypePtr type, std::vector<NotePtr> notes, std::vector<NotePtr> voicedNotes,
           VoicingPtr voicing, std::vector<int> intervals, int octave, int inversion);

    Chord (const Chord&) = default;
    Chord& operator= (const Chord&) = default;

    NotePtr getRoot() const noexcept { return root; }
    ChordTypePtr getType() const noexcept { return type; }
    VoicingPtr getVoicing() const noexcept { return voicing; }

    /** Distinct notes, root first. */
    std::vector<NotePtr> getNotes() const { return notes; }

    /** One note per voicing offset, in voicing order. */
    std::vector<NotePtr> getVoicedNotes() const { return voicedNotes; }

    /** Ascending MIDI note numbers. */
    std::vector<int> getMidiNotes() const { return midiNotes; }

    /** The voicing's offsets, ascending. */
    const std::vector<int>& getIntervals() const noexcept { return intervals; }

    int getOctave() const noexcept { return octave; }
    void setOctave (int newOctave);

    /** 0 is root position, k > 0 the k-th inversion upward, k < 0 inversions downward. */
    int getInversion() const noexcept { return inversion; }
    void setInversion (int newInversion);

    /** Replaces the voicing and its offsets; root, type and notes stay. */
    void setVoicing (VoicingPtr newVoicing);

    /** True for the rest chord and any other chord without MIDI notes. */
    bool isRest() const noexcept { return midiNotes.empty(); }

    /** The display name, from recognising the MIDI notes again: root name, a blank and the type name, with
        " / " and the bass note when withBass is set and the lowest note is not the root. Notes are spelled by
        the scale when one is given. "Rest" without notes, "<note> Unison" for a single note. */
    juce::String getName (const Scale* scale, bool withBass) const;
    juce::String getName (const std::shared_ptr<Scale>& scale, bool withBass) const
    {
        return getName (scale.get(), withBass);
    }
    juce::String getName (std::nullptr_t, bool withBass) const
    {
        return getName (static_cast<const Scale*> (nullptr), withBass);
    }
    juce::String getName (bool withBass) const { return getName (nullptr, withBass); }

    /** The MIDI notes the voicing gives at an octave, with the current inversion. */
    std::vector<int> buildMidiNotes (int atOctave) const;

    /** The name of two pitch classes from the lowest MIDI note of each: "maj second", "fifth", "octave". */
    static juce::String getIntervalName (int lowerMidiNote, int upperMidiNote);

private:
    friend class ChordsData;

    void readVoicing (const ChordsData& library);
    void updateMidiNotes();
    juce::String formatName (const Scale* scale, bool withBass, const Chord& recognised) const;

    NotePtr root;
    ChordTypePtr type;
    std::vector<NotePtr> notes;
    std::vector<NotePtr> voicedNotes;
    VoicingPtr voicing;
    std::vector<int> midiNotes;
    std::vector<int> intervals;
    int inversion = 0;
    int octave = defaultOctave;
};

using ChordPtr = std::shared_ptr<Chord>;

/** The offsets of an old-style "INTERVALS" element (attributes note0, note1, ...); empty for any other element.
    A missing or non-numeric attribute reads as 0. */
std::vector<int> readIntervalsElement (const juce::XmlElement& element);

} // namespace Quorel::Core::MusicTheory
