#pragma once

#include "theory/core/Chord.h"
#include "theory/core/ChordType.h"
#include "theory/core/Note.h"

#include <memory>
#include <vector>

namespace Quorel::State
{

/** The major and minor triads a third below and above a chord's root, and the chord transforms the
    neo-Riemannian and suggestion tools use.
*/
class MediantRows
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ChordList = std::vector<ChordPtr>;

    /** Eight new triads, minor before major: a major third below, a minor third below, a minor third above, a
        major third above the root. Each is at the octave, one up when its root's pitch class is below the
        chord's. Empty for a chord without a root.
    */
    static ChordList getMediants (const ChordPtr& chord, int octave);

    /** A new chord of the type on the root; empty when either is missing. */
    static ChordPtr makeChord (const std::shared_ptr<Core::MusicTheory::Note>& root,
                               const Core::MusicTheory::ChordTypePtr& type, int octave, int inversion);
};

} // namespace Quorel::State
