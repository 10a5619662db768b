#pragma once

#include "theory/core/Chord.h"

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

    /** Orders by note count, and chords of one count by root pitch class; null chords sort last. */
    static bool chordLessByNotes (const ChordPtr& a, const ChordPtr& b);
};

} // namespace Quorel::State
