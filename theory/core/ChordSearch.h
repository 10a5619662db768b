#pragma once

#include "theory/core/Chord.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorel::Core::MusicTheory
{

/** The library chords a typed query names: a root name followed by a chord type ("C#m7", "dbmaj"), a
    root alone, or a type alone.

    Roots are walked in the library's root-index order. A root alone gives every chord of that root,
    however many; otherwise each root gives at most one chord per matching type, in the parser's
    order, until maximum chords are found. A root name that names no note gives nothing.

    The chords are the library's own, not copies: each is set to octave, which every other holder
    of it sees. Message thread only.
*/
std::vector<ChordPtr> searchChordsByText (const juce::String& query, unsigned int maximum, int octave);

} // namespace Quorel::Core::MusicTheory
