#pragma once

#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"

#include <memory>
#include <vector>

namespace Quorel::State
{

/**
    Short chord progressions that lead from one scale to another.

    The pivot chords (origin triads that lie wholly in the destination) decide the kind of pathway: with all
    seven shared, fixed progressions of the destination; with two to four, every ordering of them (in
    lexicographic order of their degrees, each played backwards) followed by the destination's subdominant or
    dominant; with none, progressions chosen by the distance of the keys on
    the circle of fifths and by the two scale types. One, five or six pivots give no pathway.

    Triads whose root lies below their scale's root are an octave up; a destination more than six semitones
    above the origin is built an octave lower, one six or more below an octave higher. A degree whose triad the
    library cannot name leaves its step out. Chords are shared between pathways.
*/
class ModulationPathways
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using Pathway = std::vector<ChordPtr>;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    /** The origin's triads at the octave that lie wholly in the destination, in degree order. */
    static Pathway getCommonChords (const ScalePtr& origin, const ScalePtr& destination, int octave);

    /** Every pathway from origin to destination; empty when either scale lacks a root or a type. */
    static std::vector<Pathway> build (const ScalePtr& origin, const ScalePtr& destination, int octave);

private:
    static Pathway inScale (const Pathway& chords, const Core::MusicTheory::Scale& destination);
};

} // namespace Quorel::State
