#pragma once

#include "sequencer/notes/Chord.h"
#include "sequencer/notes/VoicingData.h"
#include "theory/scales/Scale.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer::Voicing
{
/** The voicing modes, by their stored value. */
enum class Mode : int
{
    none = 0,
    dynamic = 1,
    dynamicPlusOneOctave = 2,
    dynamicPlusTwoOctaves = 3,
    groupingC1B2 = 4,
    groupingC2B3 = 5,
    groupingC3B4 = 6,
    open1 = 7,
    open2 = 8,
    guitar = 9,
    drop2 = 10,
    drop3 = 11,
    drop4 = 12,
    drop2And3 = 13,
    extracted = 14,
    open3 = 15
};

/** What every mode rule reads of one chord and the project scale. */
struct VoicingContext
{
    /** Pitch class of the scale's root; 0 without a scale. */
    int tonic = 0;
    int centre = 60;

    /** The library chord of the same root and type (shared, never changed); empty for a chord the
        library cannot name.
    */
    MusicTheory::ChordPtr chord;

    /** That chord's MIDI notes in the octave above the scale root from MIDI note 60, ascending. */
    std::vector<int> chordNotes;

    /** The chord's own MIDI notes, in its order, and its root's pitch class (0 without a root). */
    std::vector<int> ownNotes;
    int rootPc = 0;

    /** Pitch class of the chord's lowest note, when that is not the root. */
    int bassPc = 0;
    bool hasBass = false;
    int bassInterval = 0;
    bool bassIntervalValid = false;
};

/** The chord's context in the scale (which may be empty). */
VoicingContext makeVoicingContext (const Chord& chord, const std::shared_ptr<MusicTheory::Scale>& scale);

/** The pitches of the chord in the mode, before the caller drops those outside 12 to 127; empty for
    a chord the library cannot name.
*/
std::vector<int> voiceChord (const Chord& chord, const Data& voicing, const std::shared_ptr<MusicTheory::Scale>& scale,
                             int mode);

/** The same with the chord's context already made. */
std::vector<int> voiceChord (const VoicingContext& context, const Data& voicing, int mode);

/** The captured voicing laid on the chord: each captured pitch class moved to the nearest class of
    the chord, then the chord's notes that no captured class stands for. Not sorted.
*/
std::vector<int> applyExtractedVoicing (const Chord& chord, const Data& voicing);

/** The same on a chord given by its root's pitch class and its MIDI notes. */
std::vector<int> applyExtractedVoicing (int rootPitchClass, const std::vector<int>& notes, const Data& voicing);

} // namespace Quorel::Core::Sequencer::Voicing
