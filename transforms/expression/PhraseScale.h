#pragma once

#include "theory/core/ChordType.h"
#include "theory/core/Note.h"
#include "theory/scales/Scale.h"

#include <memory>
#include <vector>

/** How a phrase finds the scale it plays in over a chord, and how its pitches move into that scale
    degree by degree.
*/
namespace Quorel::Core::Sequencer::Expression::PhraseScale
{
using ScalePtr = std::shared_ptr<MusicTheory::Scale>;

/** The scale for a phrase over a chord. Play mode 1 takes the chord's own scale, mode 0 derives one
    from the chord (from its type, or for a linear phrase the best fitting mode of four families on
    its root), any other mode none. May be empty.
*/
ScalePtr findPhraseScale (const std::vector<int>& pitches, const std::shared_ptr<MusicTheory::Note>& root,
                          const MusicTheory::ChordTypePtr& chordType, const ScalePtr& chordScale, int playMode,
                          bool linear);

/** The pitches moved from one scale to another by degree, ascending and without repeats; degrees
    the target lacks are dropped. With nearestRoot the root moves by at most six semitones. Empty
    when either scale is missing.
*/
std::vector<int> mapPitchesToScale (const std::vector<int>& pitches, const ScalePtr& source, const ScalePtr& target,
                                    bool nearestRoot);

/** The pitch classes of the pitches in order of first appearance. */
std::vector<int> distinctPitchClasses (const std::vector<int>& pitches);

} // namespace Quorel::Core::Sequencer::Expression::PhraseScale
