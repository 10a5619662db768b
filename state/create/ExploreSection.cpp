/*
 * Fills the Explore arrangement with chord clips from a chord set, then shifts those clips by
 * semitones or gives them a scale. A new set or an unlock goes through fillFromChordSet, which
 * rewrites the row in the set's own key; a lock derives one shift from the first chord and passes
 * it to transposeArrangementChords. Shifts change the notes in the clips, so a lock has to follow
 * the fill, and unlocking means filling again. The lock flags and the set's uuid live in the
 * Create state, the clips in the manager's arrangement.
 */
#include "state/create/ExploreSection.h"

#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"

#include <algorithm>

namespace Quorel::State
{
namespace
{

// The second addition folds negative values too, because % keeps the sign in C++: -3 gives 9, not
// -3.
int pitchClassOf (int value) { return ((value % 12) + 12) % 12; }

/** The shift, -5..+6, that makes the key of a first chord (its tonic, or the relative major of a minor chord)
    the key of the scale (or the relative major of a minor scale). A chord without a third is taken as it is.
*/
int keyShift (const Core::MusicTheory::ChordType& type, int chordRoot, const Core::MusicTheory::Scale& scale,
              int scaleRoot)
{
    // The correction lines up relative keys. An A minor chord (root 9) under C major (root 0) gets
    // -3, so 0 - 3 - 9 = -12 folds to 0 and nothing moves; a C major chord under A minor gets +3,
    // and 9 + 3 - 0 = 12 folds to 0 as well.
    int correction = 0;
    for (const auto interval : type.getIntervals())
    {
        const int pitchClass = pitchClassOf (interval);
        if (pitchClass == 3 || pitchClass == 4)
        {
            if (type.isMinor && !scale.isMinor())
                correction = -3;
            else if (!type.isMinor && scale.isMinor())
                correction = 3;
            break;
        }
    }

    const int shift = pitchClassOf (scaleRoot + correction - chordRoot);
    // Takes the shorter way round the octave: 7 up becomes 5 down, while 6 stays 6.
    return shift <= 6 ? shift : shift - 12;
}

} // namespace

ExploreSection::ExploreSection (CreateArrangementManager& managerToUse, Browse& browseToUse, Create& createToUse,
                                const Core::Data::DataLibrary* libraryToUse) :
    manager (managerToUse),
    browse (browseToUse), create (createToUse), library (libraryToUse)
{
}

// Every check comes before the clearing, so an unknown uuid or a set without chords leaves the old
// clips in place.
void ExploreSection::fillFromChordSet (const juce::Uuid& uuid)
{
    if (uuid.isNull() || library == nullptr)
        return;

    const auto chordSet = library->getExploreChordSet (uuid);
    if (chordSet == nullptr)
        return;
    const auto chords = chordSet->createChords (chordOctave);
    if (chords.empty())
        return;

    const auto section = manager.getExploreArrangement();
    manager.clearMasterTrackClips (section);
    // The modulo repeats a short set: with five chords, position 7 takes chord 2. The null scale
    // lets the clips follow the project scale.
    for (int position = 0; position < numClips; ++position)
        manager.addChordClip (section, chords[(size_t) position % chords.size()], nullptr, position,
                              CreateArrangementManager::sectionEditContext (true));
}

void ExploreSection::chordSetUuidChanged (const juce::Uuid& uuid)
{
    if (manager.getExploreArrangement().expired() || uuid.isNull())
        return;

    fillFromChordSet (uuid);

    // Unlocked, setScaleLock fills from the stored chord set: when that is this one, it is filled already.
    const auto locked = create.getExploreScaleLock();
    // With the lock on, the fill above has just put the chords back into the set's own key, so the
    // lock must be applied again.
    if (locked || create.getExploreChordSetUuid() != uuid)
        setScaleLock (locked);
}

// The flag is stored before the section is looked up, so the choice is kept even while there is no
// Explore arrangement. Unlocking refills the row instead of undoing the shift, which also drops
// semitone shifts made by hand.
void ExploreSection::setScaleLock (bool locked)
{
    create.setExploreScaleLock (locked);

    const auto section = manager.getExploreArrangement().lock();
    if (section == nullptr)
        return;

    if (locked)
        lockArrangementToScale (section);
    else
        fillFromChordSet (create.getExploreChordSetUuid());
}

void ExploreSection::setDynamicScaleLock (bool locked) { create.setExploreDynamicScaleLock (locked); }

void ExploreSection::applySelectedScale() { applyScale (browse.getSelectedScale()); }

void ExploreSection::applyScale (const ScalePtr& scale)
{
    const auto section = manager.getExploreArrangement().lock();
    if (section == nullptr || scale == nullptr)
        return;

    for (const auto& [uid, clip] : section->getClips())
        if (auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr)
            sequence->setScale (scale->getScaleId(), false);
}

void ExploreSection::transpose (int semitones)
{
    transposeArrangementChords (manager.getExploreArrangement().lock(), semitones);
}

// The first chord alone decides the shift and all chord clips take the same one, so the intervals
// between the chords survive. Of the Browse scale, just the first note and whether it is minor
// count.
void ExploreSection::lockArrangementToScale (const std::shared_ptr<Arrangement>& arrangement)
{
    const auto scale = browse.getSelectedScale();
    if (arrangement == nullptr || scale == nullptr || scale->getNotes().empty() || scale->getNotes().front() == nullptr)
        return;

    const auto detected = CreateArrangementManager::firstChordOf (*arrangement);
    const auto root = detected != nullptr ? detected->getRoot() : nullptr;
    const auto type = detected != nullptr ? detected->getType() : nullptr;
    // A negative pitch class must stop here, since keyShift would fold it into a real one: -1
    // would count as 11.
    if (root == nullptr || root->pitchClass < 0 || type == nullptr)
        return;

    transposeArrangementChords (arrangement,
                                keyShift (*type, root->pitchClass, *scale, scale->getNotes().front()->pitchClass));
}

void ExploreSection::transposeArrangementChords (const std::shared_ptr<Arrangement>& arrangement, int semitones)
{
    // Keeps the value within std::int8_t for the cast below; unclamped, 200 would turn into -56.
    const int shift = std::clamp (semitones, -128, 127);
    if (arrangement == nullptr || shift == 0)
        return;

    for (const auto& [uid, clip] : arrangement->getClips())
    {
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        if (sequence == nullptr || !sequence->isChord())
            continue;

        // The list is complete before changeDelta runs, so the sequence's notes are not being
        // iterated while they change, and the whole chord moves in one call.
        Core::Sequencer::NoteSequence::NoteList notes;
        for (const auto& [noteUid, note] : sequence->getNotes())
            notes.push_back (note);
        sequence->changeDelta (notes, (std::int8_t) shift, 0, 0.0, 0.0, Core::Sequencer::ActionContext::notifyOnly());
    }
}

} // namespace Quorel::State
