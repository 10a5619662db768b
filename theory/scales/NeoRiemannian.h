#pragma once

#include "theory/core/Chord.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/** The chord's basic triad on the same root: its root, its first third and its perfect fifth, with the missing
    ones added (a diminished triad becomes minor, augmented and suspended chords major). Empty for no chord. */
ChordPtr reduceToTriad (const ChordPtr& chord);

/** Parallel: the triad with major and minor swapped; empty unless the triad is "maj" or "min". */
ChordPtr neoRiemannianP (const ChordPtr& chord);

/** Leading-tone exchange: a minor triad's fifth goes up a semitone, a major triad's root down a semitone. */
ChordPtr neoRiemannianL (const ChordPtr& chord);

/** Relative: a minor triad's root goes down a tone, a major triad's fifth up a tone. */
ChordPtr neoRiemannianR (const ChordPtr& chord);

/** P after L after R. */
ChordPtr neoRiemannianN (const ChordPtr& chord);

/** R after P after L. */
ChordPtr neoRiemannianS (const ChordPtr& chord);

/** The operation named "P", "L", "R", "N" or "S" on the chord's triad; any other name gives the triad.
    The flag has no effect. */
ChordPtr applyNeoRiemannian (const ChordPtr& chord, const juce::String& operation, bool flag = false);

/** The results of P, L, R, N and S in that order (each may be empty), or nothing for no chord.
    The flag and the number have no effect. */
std::vector<ChordPtr> getNeoRiemannianNeighbours (const ChordPtr& chord, bool flag = false, int number = 0);

} // namespace Quorel::Core::MusicTheory
