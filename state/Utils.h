#pragma once

#include "state/rows/SecondaryChordRows.h"

#include "theory/content/DataLibrary.h"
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

    // Modulation pathways: see ModulationPathways.
    static ChordList getCommonChords (const ScalePtr& origin, const ScalePtr& destination, int octave);
    static std::vector<ChordList> getModulationPathways (const ScalePtr& origin, const ScalePtr& destination,
                                                         int octave);

    // Secondary, destination and degree rows: see SecondaryChordRows.
    static ChordList getSecondaryDominants (const ScalePtr& scale, int octave);
    static ChordList getSecondarySupertonics (const ScalePtr& scale, int noteCount, int octave);
    static ChordList getDestinationScaleChords (const ScalePtr& origin, const ScalePtr& destination, int noteCount,
                                                int octave);
    static ChordList moveChordsToScale (const ChordList& chords, const ScalePtr& source, const ScalePtr& destination);
    static ChordList getDegreeChords (const ScalePtr& scale, int degree, int octave);
    static NamedChordList getChordSetForScale (const Core::Data::DataLibrary& library, const ScalePtr& target, int key,
                                               int octave);

    // Substitution, inversion and voicing rows: see SubstitutionRows.
    static ChordList getParallelChords (const ScalePtr& scale, int octave);
    static ChordList getNegativeHarmonyChords (const ScalePtr& scale, int octave);
    static ChordList getDominantSubstitutes (const ScalePtr& scale, int octave);
    static ChordList getSubdominantSubstitutes (const ScalePtr& scale, int octave);
    static ChordList getInvertedChords (const ScalePtr& scale, unsigned int kind, int octave);
    static ChordPtr makeDropVoicing (const ChordPtr& chord, bool dropSecond, bool dropThird, bool dropFourth);
    static ChordList getOpenVoicedChords (const ScalePtr& scale, int colourIndex, int octave);

    // Mediants and chord transforms: see MediantRows.
    static ChordList getMediants (const ChordPtr& chord, int octave);
    static ChordPtr makeChord (const std::shared_ptr<Core::MusicTheory::Note>& root,
                               const Core::MusicTheory::ChordTypePtr& type, int octave, int inversion);

    /** The P, L, R, N and S transforms of the chord's triad, in that order; entries may be empty. */
    static ChordList getNeoRiemannianChords (const ChordPtr& chord, bool flag, int number);

    /** The chord's root, third and fifth; empty for no chord. */
    static ChordPtr reduceToTriad (const ChordPtr& chord);

    // Voice leading: see VoiceLeading.
    static std::vector<int> voiceLeadNotes (const std::vector<int>& reference, const std::vector<int>& target);

    /** Re-voices chord towards the reference; nothing for an empty chord or reference. */
    static void voiceLeadChord (const ChordPtr& reference, const ChordPtr& chord);
    static void setDetectionVoicing (const ChordPtr& chord, std::vector<int> midiNotes);
};

} // namespace Quorel::State
