/*
 * Rebuilds the rows that depend on a destination scale: the modulation pathway, the main
 * arrangement's chords carried into that scale, its diatonic chords, and its secondary dominant
 * and supertonic. A new destination runs through all of them in turn, while a new page or scale
 * index refreshes just its own rows. Rows are cleared before they are refilled, and the main
 * arrangement is read but not written. The page, the page count and the index are shared through
 * the Create state, and some clips are moved by octaves afterwards through their attached
 * transform.
 */
#include "state/create/ProgressionSections.h"

#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "transforms/modifiers/Octaves.h"

namespace Quorel::State
{
namespace
{
constexpr int rowOctave = 3;
constexpr int triadNoteCount = 3;

// The values index the manager's progression sections, so they must keep the order of that table.
enum ProgressionKind
{
    mainArrangement = 0,
    progressionPathway = 1,
    progressionScaleChords = 2
};

// These index the secondary scale sections; the pathway here shows the same chords as
// progressionPathway.
enum SecondaryKind
{
    secondaryPathway = 0,
    dominantChords = 1,
    preDominantChords = 2,
    destinationChords = 3
};
} // namespace

ProgressionSections::ProgressionSections (CreateArrangementManager& managerToUse, Create& createToUse,
                                          Browse& browseToUse, std::function<int()> voicing) :
    manager (managerToUse),
    create (createToUse), browse (browseToUse), getSecondaryScaleVoicing (std::move (voicing))
{
}

int ProgressionSections::getChordNoteCount() const
{
    // The voicing choice counts from triads: 0 gives 3 notes and 4, thirteenths, gives 7. Without
    // a callback the rows use triads.
    return (getSecondaryScaleVoicing != nullptr ? getSecondaryScaleVoicing() : 0) + triadNoteCount;
}

void ProgressionSections::setClipOctaveShift (Core::Sequencer::Arrangement& section, unsigned int clipUid, int shift)
{
    const auto clip = section.getClip (clipUid);
    auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
    if (sequence == nullptr)
        return;

    using Core::Sequencer::Transforms::Modifiers::Octaves;
    // The shift is set on the clip's Octaves transform rather than on its notes. A clip without
    // that transform keeps its octave.
    const auto transform = sequence->getAttachedTransformOfType (typeid (Octaves), false).lock();
    if (auto* octaves = dynamic_cast<Octaves*> (transform.get()))
        octaves->setOctave (shift, CreateArrangementManager::sectionEditContext (true));
}

void ProgressionSections::rebuildModulationPathway (const ScalePtr& destination, const ScalePtr& origin, bool reset)
{
    const auto progression = manager.getProgressionArrangement (progressionPathway);
    const auto secondary = manager.getSecondaryScaleArrangement (secondaryPathway);
    if (progression.expired() || secondary.expired())
        return;
    manager.clearMasterTrackClips (progression);
    manager.clearMasterTrackClips (secondary);

    // A reset ignores the stored page, which was chosen among the paths of the previous scales.
    const int page = reset ? 0 : create.getSelectedModPathwayPage();
    const auto paths = Utils::getModulationPathways (origin, destination, rowOctave);
    // The page count is stored before the page is checked, so finding no path still sets it to 0,
    // with both rows left empty.
    create.setNumModPathwayPages ((int) paths.size());
    if (page < 0 || page >= (int) paths.size())
        return;

    const auto& chords = paths[(size_t) page];
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto context = CreateArrangementManager::sectionEditContext (i + 1 == chords.size());
        // Both rows get the same chord at the same position, and each notifies with its own last
        // clip.
        for (const auto& section : {progression, secondary})
        {
            const auto uid = manager.addChordClip (section, chords[i], nullptr, (int) i, context);
            if (const auto arrangement = section.lock(); arrangement != nullptr && uid != 0)
                setClipOctaveShift (*arrangement, uid, pathwayOctaveShift);
        }
    }

    // Selecting the page rebuilds both rows once more, through this manager's own notification.
    if (reset)
        create.setSelectedModPathwayPage (0);
}

void ProgressionSections::selectedModPathwayPageChanged()
{
    // Passes no reset, so the page just chosen is used and is not set again, which would start
    // another rebuild.
    rebuildModulationPathway (create.getSelectedDestinationScale(), browse.getSelectedScale(), false);
}

void ProgressionSections::selectedDestinationScaleChanged (const ScalePtr& destination, const ScalePtr& origin)
{
    const auto main = manager.getProgressionArrangement (mainArrangement).lock();
    const auto scaleChords = manager.getProgressionArrangement (progressionScaleChords);
    if (destination == nullptr || origin == nullptr || main == nullptr || scaleChords.expired())
        return;

    const auto destinationRow = manager.getSecondaryScaleArrangement (destinationChords);
    // Clearing comes before the check for an empty main arrangement, so without chords to carry
    // over, these two rows end up empty instead of showing the previous destination.
    manager.clearMasterTrackClips (scaleChords);
    manager.clearMasterTrackClips (destinationRow);
    if (main->getClips().empty())
        return;

    rebuildModulationPathway (destination, origin, true);

    // The main arrangement's chords, carried by degree into the destination.
    Utils::ChordList chords;
    if (const auto master = main->getMasterTrack())
    {
        for (const auto uid : master->getClipUids())
        {
            const auto clip = main->getClip (uid);
            const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
            // Clips that hold no chord are skipped and leave no gap: if the second of three clips
            // is a melody, the third clip's chord lands at position 1.
            if (sequence == nullptr || !sequence->isChord() || !sequence->getChord().has_value()
                || *sequence->getChord() == nullptr)
                continue;
            chords.push_back ((*sequence->getChord())->getChord (false));
        }
    }
    const auto moved = Utils::moveChordsToScale (chords, origin, destination);
    for (size_t i = 0; i < moved.size(); ++i)
        manager.addChordClip (scaleChords, moved[i], nullptr, (int) i,
                              CreateArrangementManager::sectionEditContext (i + 1 == moved.size()));

    if (const auto row = destinationRow.lock())
    {
        // These chords come from the two scales alone; the main arrangement's chords play no part
        // in them.
        const auto diatonic = Utils::getDestinationScaleChords (origin, destination, getChordNoteCount(), rowOctave);
        for (size_t i = 0; i < diatonic.size(); ++i)
        {
            const auto uid =
                manager.addChordClip (destinationRow, diatonic[i], nullptr, (int) i,
                                      CreateArrangementManager::sectionEditContext (i + 1 == diatonic.size()));
            // A uid of 0 means no clip was placed, so there is nothing to shift.
            if (uid != 0)
                setClipOctaveShift (*row, uid, pathwayOctaveShift);
        }
        // The stored index stays, but its chords belong to the old destination, so the two
        // secondary rows are rebuilt for the new one.
        selectedSecScaleIndexChanged (destination, origin, create.getSelectedSecScaleIndex());
    }
}

// Both rows hold a single chord, at position 0, picked by the index. They are cleared first, so an
// index without a chord leaves its row empty.
void ProgressionSections::selectedSecScaleIndexChanged (const ScalePtr& destination, const ScalePtr& origin, int index)
{
    if (destination == nullptr || origin == nullptr)
        return;

    const auto preDominant = manager.getSecondaryScaleArrangement (preDominantChords);
    const auto dominant = manager.getSecondaryScaleArrangement (dominantChords);
    manager.clearMasterTrackClips (preDominant);
    manager.clearMasterTrackClips (dominant);
    if (preDominant.expired() || dominant.expired())
        return;

    // The index is checked against each list separately, because the supertonics and the dominants
    // may differ in number: with index 6 and a list of six chords, that row stays empty while the
    // other can still be filled.
    const auto addAt = [this, index] (const CreateArrangementManager::Section& section, const Utils::ChordList& row)
    {
        // A degree whose scale yields no chord has none to show.
        if (index < 0 || index >= (int) row.size())
            return;
        const auto uid = manager.addChordClip (section, row[(size_t) index], nullptr, 0,
                                               CreateArrangementManager::sectionEditContext (true));
        if (const auto arrangement = section.lock(); arrangement != nullptr && uid != 0)
            setClipOctaveShift (*arrangement, uid, secondaryOctaveShift);
    };
    // The voicing choice sets the note count of the supertonics; the dominants are requested
    // without one.
    addAt (preDominant, Utils::getSecondarySupertonics (destination, getChordNoteCount(), rowOctave));
    addAt (dominant, Utils::getSecondaryDominants (destination, rowOctave));
}

} // namespace Quorel::State
