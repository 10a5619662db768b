#pragma once

#include "theory/content/DataLibrary.h"
#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorel::State
{

/** A stored chord set's name and chords; no name and no chords when nothing is stored under the key. */
struct NamedChordList
{
    std::string name;
    std::vector<Core::MusicTheory::ChordPtr> chords;
};

/**
    Chord rows built from a scale: the chords that lead into each of its degrees, the diatonic chords of a
    destination scale, chords carried from one scale into another, the chords on one degree and the stored
    voicing chord sets carried into a scale.

    A scale note whose same-type scale is missing or too short contributes nothing, so a row can be shorter
    than the scale. Chords rooted below their scale's root are an octave up.
*/
class SecondaryChordRows
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ChordList = std::vector<ChordPtr>;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    /** Per scale note, the four-note chord on the fifth degree of the same-type scale on that note. */
    static ChordList getSecondaryDominants (const ScalePtr& scale, int octave);

    /** Per scale note, the chord of noteCount notes on the second degree of the same-type scale on that note. */
    static ChordList getSecondarySupertonics (const ScalePtr& scale, int noteCount, int octave);

    /** The destination's diatonic chords, an octave down when its root lies more than six semitones above the
        origin's, an octave up when six or more below.
    */
    static ChordList getDestinationScaleChords (const ScalePtr& origin, const ScalePtr& destination, int noteCount,
                                                int octave);

    /** One entry per chord: its notes carried into the destination by scale degree and named again (empty when
        the library names nothing, the rest chord for a chord without notes).
    */
    static ChordList moveChordsToScale (const ChordList& chords, const ScalePtr& source, const ScalePtr& destination);

    /** Every diatonic chord on the degree's note, at the octave; empty for a degree outside the scale. */
    static ChordList getDegreeChords (const ScalePtr& scale, int degree, int octave);

    /** The voicing chord set under the key at octave + 1, carried into the target scale when both the target
        and the set's own scale are known, else as stored.
    */
    static NamedChordList getChordSetForScale (const Core::Data::DataLibrary& library, const ScalePtr& target, int key,
                                               int octave);

private:
    static ChordList chordOfEachRelatedScale (const ScalePtr& scale, int noteCount, int chordIndex, int octave);
};

} // namespace Quorel::State
