#pragma once

#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"

#include <memory>
#include <vector>

namespace Quorel::State
{

/**
    Rows derived from a scale's diatonic triads: parallel, negative-harmony, dominant and subdominant
    substitutes, inversions and drop voicings, and open voicings.
*/
class SubstitutionRows
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ChordList = std::vector<ChordPtr>;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    /** The kinds of getInvertedChords. */
    enum InversionKind : unsigned int
    {
        firstInversion = 0,
        secondInversion = 1,
        drop2 = 2,
        drop2And3 = 3
    };

    /** Per triad, major and minor swapped; an empty entry for any other triad, so entries match degrees. */
    static ChordList getParallelChords (const ScalePtr& scale, int octave);

    /** Per scale note, the triad stacked from the notes mirrored across the axis between root and fifth. */
    static ChordList getNegativeHarmonyChords (const ScalePtr& scale, int octave);

    /** Per triad, the scale's triad a fifth above it; nothing for a triad whose fifth the scale lacks. */
    static ChordList getDominantSubstitutes (const ScalePtr& scale, int octave);

    /** Per triad, the scale's triad a fourth above it; nothing for a triad whose fourth the scale lacks. */
    static ChordList getSubdominantSubstitutes (const ScalePtr& scale, int octave);

    /** The triads inverted or drop-voiced by kind; any other kind gives them unchanged. A drop voicing keeps
        its lowered notes below the triad they come from.
    */
    static ChordList getInvertedChords (const ScalePtr& scale, unsigned int kind, int octave);

    /** The chord of the notes with the second, third or fourth highest an octave down; a position the chord
        lacks is ignored. Empty when the lowered notes leave the MIDI range.
    */
    static ChordPtr makeDropVoicing (const ChordPtr& chord, bool dropSecond, bool dropThird, bool dropFourth);

    /** The scale's triads re-voiced by the open voicing of colour 8, 9 or 10; empty for any other colour. */
    static ChordList getOpenVoicedChords (const ScalePtr& scale, int colourIndex, int octave);

private:
    static ChordList getSubstitutesAbove (const ScalePtr& scale, int semitones, int octave);
};

} // namespace Quorel::State
