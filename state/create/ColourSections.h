#pragma once

#include "state/Browse.h"
#include "state/ColourSettings.h"
#include "state/Create.h"

#include "sequencer/model/Project.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/Chord.h"

#include <memory>
#include <vector>

namespace Quorel::State
{
class CreateArrangementManager;

/**
    The five colour rows of the Create page and the Browse page's scale track: the Browse scale's triads,
    re-voiced or re-harmonised by the row's colour and placed at the row's octave.

    A colour builder stops, and the row keeps its chords, for an unknown arrangement, without a Browse scale
    (except the voicing builder, which then takes a chord set as stored), for an empty extension row and for a
    colour without a chord set. Message thread only.
*/
class ColourSections
{
public:
    using ChordList = std::vector<Core::MusicTheory::ChordPtr>;
    using ScalePtr = Browse::ScalePtr;

    static constexpr const char* scaleTrackIdentifier = "scale_chord_set";

    /** library may be null: the colours of stored chord sets then build nothing. */
    ColourSections (CreateArrangementManager& manager, Core::Sequencer::Project& project, Browse& browse,
                    Create& create, const Core::Data::DataLibrary* library);

    /** Fills every colour row with the scale's triads at its octave, then re-applies each row's colour. */
    void fillTriads (const ScalePtr& scale);

    /** Stores the colour of the row (or of the scale track) and rebuilds it; no colour keeps its chords. */
    void setColourSettingsForArrangement (unsigned int arrangementUid, const ColourSettings& colour);

    /** Moves the row's lowest chord to the octave, the others keeping their distance to it, and stores it. */
    void setArrangementOctave (unsigned int arrangementUid, int octave);

    /** The colour row 0..4 of the arrangement, -1 when it is none. */
    int getColoursRowIndex (unsigned int arrangementUid) const;

    /** The Browse main-scale octave for the scale track, else the row's octave (2 for any other uid). */
    int getArrangementOctave (unsigned int arrangementUid) const;

private:
    using ArrangementPtr = std::shared_ptr<Core::Sequencer::Arrangement>;

    bool isScaleTrack (unsigned int arrangementUid) const;
    void buildExtensions (const ArrangementPtr& row, int value);
    void buildInversions (const ArrangementPtr& row, int value);
    void buildVariations (const ArrangementPtr& row, int degree);
    void buildSubstitutions (const ArrangementPtr& row, int value);
    void buildVoicings (const ArrangementPtr& row, int value);
    ChordList chordSet (int key, int octave) const;
    void replaceChords (const ArrangementPtr& row, const ChordList& chords);

    CreateArrangementManager& manager;
    Core::Sequencer::Project& project;
    Browse& browse;
    Create& create;
    const Core::Data::DataLibrary* library;
};

} // namespace Quorel::State
