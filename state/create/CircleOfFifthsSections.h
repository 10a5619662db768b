#pragma once

#include "state/Browse.h"

#include "theory/core/Chord.h"

#include <memory>
#include <vector>

namespace Quorel::State
{
class CreateArrangementManager;

/**
    The three rows of the circle-of-fifths pane: "Circle of Fifths" (the chords on the root of the scale picked
    on the circle), "Chord Suggestions" (the chords related to a picked chord) and "Search Chords" (the pane's
    search result). Each rebuild replaces the row and tells the section manager's observers.

    Owned by the section manager. Message thread only.
*/
class CircleOfFifthsSections
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;
    using ChordList = std::vector<ChordPtr>;
    using ScalePtr = Browse::ScalePtr;

    static constexpr int chordOctave = 2;

    explicit CircleOfFifthsSections (CreateArrangementManager& manager);

    /** Fills "Circle of Fifths" with the library's chords on the scale's root whose minor flag matches the
        scale's, at octave 2. Nothing without a Browse scale or a scale.
    */
    void selectedScaleChanged (const ScalePtr& scale, const ScalePtr& browseScale);

    /** Fills "Chord Suggestions" with the chords related to the chord; empty for an empty chord. */
    void setSuggestionsForChord (const ChordPtr& chord);

    /** Fills "Search Chords" with the chords, in order. */
    void updateSearchResults (const ChordList& chords);

private:
    CreateArrangementManager& manager;
};

} // namespace Quorel::State
