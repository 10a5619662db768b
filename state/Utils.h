#pragma once

#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"

#include <functional>
#include <vector>

namespace Quorel::State
{

/** Stateless music-theory helpers that build the chord rows of the Create page. */
class Utils
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ChordList = std::vector<ChordPtr>;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    /** The common chords on the chord's root of about its size (its distinct pitch classes up to two more,
        within 3..7 notes), without the chord's own type, smallest first and otherwise in the library's order,
        each a copy at octave 2. Empty for a chord without notes or root.
    */
    static ChordList getRelatedChords (const ChordPtr& chord);

    /** The chords the predicate accepts, in input order. */
    static ChordList filterChords (const ChordList& chords, const std::function<bool (const ChordPtr&)>& accept);

    /** The chords whose note count n satisfies accept (n, threshold), in input order. */
    static ChordList filterChordsByNoteCount (const ChordList& chords, const std::function<bool (int, int)>& accept,
                                              int threshold);

    /** The diatonic chords of note count stacked thirds of every mode of the scale's family on its root, one row
        per mode: the scale's own mode first, then the modes of higher degree, then those of lower degree.
        Chords rooted below a mode's root are an octave up. A mode the library lacks on that root gives an
        empty row, so rows and getModalInterchangeScaleNames stay aligned.
    */
    static std::vector<ChordList> getModeChords (const ScalePtr& scale, int noteCount, int octave);

    /** The triads of the mode at that position of getModeChords' order; empty for a position outside it. */
    static ChordList getModeChordsAt (const ScalePtr& scale, int octave, int modeIndex);

    /** The mode names of the scale's family without " scale" and " mode", in getModeChords' order. */
    static std::vector<juce::String> getModalInterchangeScaleNames (const ScalePtr& scale);

    /** Orders by note count, and chords of one count by root pitch class; null chords sort last. */
    static bool chordLessByNotes (const ChordPtr& a, const ChordPtr& b);
};

} // namespace Quorel::State
