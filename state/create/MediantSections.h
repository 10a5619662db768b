#pragma once

#include "state/Browse.h"
#include "state/Create.h"

#include "theory/core/Chord.h"

namespace Quorel::State
{
class CreateArrangementManager;

/**
    The Mediants tool: the first row holds the Browse scale's triads, each following row the mediants of the
    chord chosen in the row above, and "Last Played Chords" the chords played in the tool. Message thread only.
*/
class MediantSections
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ScalePtr = Browse::ScalePtr;

    static constexpr int lastPlayedKind = 4;

    MediantSections (CreateArrangementManager& manager, Create& create);

    /** The first row takes the scale's triads. */
    void fillFirstRow (const ScalePtr& scale);

    /** Fills the row of the kind with the chord's eight mediants and empties the rows after it. */
    void fillMediantsRow (int kind, const ChordPtr& chord);

    /** Empties mediant rows 2 to 4 and "Last Played Chords". */
    void clearMediants();

    /** Appends the chord to "Last Played Chords", unless the last one there has the same notes. */
    void addLastPlayedChord (const ChordPtr& chord);

private:
    CreateArrangementManager& manager;
    Create& create;
};

} // namespace Quorel::State
