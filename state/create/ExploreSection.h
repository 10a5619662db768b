#pragma once

#include "state/Browse.h"
#include "state/Create.h"

#include "sequencer/model/Arrangement.h"
#include "theory/content/DataLibrary.h"

#include <memory>

namespace Quorel::State
{
class CreateArrangementManager;

/**
    The Explore row of the Create page: sixteen chord clips from a built-in Explore chord set (a shorter set
    repeats), optionally moved into the key of the Browse scale and shifted by semitones.

    Owned by the section manager, which hands it the Create-state changes. Message thread only.
*/
class ExploreSection
{
public:
    using Arrangement = Core::Sequencer::Arrangement;
    using ScalePtr = Browse::ScalePtr;

    static constexpr int numClips = 16;
    static constexpr int chordOctave = 3;

    /** Without a library the row cannot be filled. */
    ExploreSection (CreateArrangementManager& manager, Browse& browse, Create& create,
                    const Core::Data::DataLibrary* library);

    /** Refills the row from the chord set, then applies the stored scale lock. Nothing for a null uuid. */
    void chordSetUuidChanged (const juce::Uuid& uuid);

    /** Stores the lock; locked, moves the row into the Browse key, otherwise refills it in the set's own key. */
    void setScaleLock (bool locked);

    void setDynamicScaleLock (bool locked);

    /** Gives every clip of the row the Browse scale, or the given one; nothing without a scale. */
    void applySelectedScale();
    void applyScale (const ScalePtr& scale);

    /** Shifts the chords of the row by semitones. */
    void transpose (int semitones);

    /** Moves the chords of the arrangement by the smallest shift that makes the key of its first chord (that
        chord as tonic, or as the relative minor) the Browse key or its relative.
    */
    void lockArrangementToScale (const std::shared_ptr<Arrangement>& arrangement);

    /** Shifts every chord clip of the arrangement, on every track; other clips stay. */
    static void transposeArrangementChords (const std::shared_ptr<Arrangement>& arrangement, int semitones);

private:
    void fillFromChordSet (const juce::Uuid& uuid);

    CreateArrangementManager& manager;
    Browse& browse;
    Create& create;
    const Core::Data::DataLibrary* library;
};

} // namespace Quorel::State
