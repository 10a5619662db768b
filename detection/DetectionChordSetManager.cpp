/*
 * Fills, empties and re-times the master track of the analysis arrangement, and keeps
 * registrations on clips added there by others. Each of the three edits first passes
 * postUnlessOnMessageThread and then asks getAnalysisArrangement anew, so a replaced arrangement
 * is picked up. While a load or a reset runs, busy makes onClipAdded and onClipRemoved do nothing,
 * so both operations clear clipRegistrations themselves.
 */
#include "detection/DetectionChordSetManager.h"

#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ActionContext.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/content/DataLibrary.h"

namespace Quorel::Plugin
{
namespace
{
using Core::Sequencer::ActionContext;

// Used only by reloadDetectionChordSet, whose ScopedSuspend keeps these edits out of the undo
// history.
constexpr ActionContext fullEdit {};

/** Applied at once and redrawn, never recorded. */
constexpr ActionContext unrecordedEdit {.undoable = false, .newTransaction = false};
} // namespace

DetectionChordSetManager::DetectionChordSetManager (Core::Sequencer::UndoManager& manager,
                                                    const Core::Data::DataLibrary& library,
                                                    ArrangementSource analysisArrangement) :
    undoManager (manager),
    dataLibrary (library), getAnalysisArrangement (std::move (analysisArrangement))
{
    clipRegistrations.max_load_factor (1.0f);
}

DetectionChordSetManager::~DetectionChordSetManager()
{
    unbindArrangement();
    // Operations still queued on the message loop find a null reference from here on and do
    // nothing.
    masterReference.clear();
}

// True means the operation was queued and the caller must return at once. The queued operation
// calls the same public method again, which then runs its body because this returns false on the
// message thread.
template <typename Operation>
bool DetectionChordSetManager::postUnlessOnMessageThread (Operation&& operation)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;

    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<DetectionChordSetManager> (this), op = std::forward<Operation> (operation)]
        {
            if (auto* manager = weakThis.get())
                op (*manager);
        });

    return true;
}

bool DetectionChordSetManager::isObservingArrangement() const noexcept
{
    // The registration object can outlast its arrangement, so its existence alone proves nothing.
    return arrangementRegistration != nullptr && arrangementRegistration->isSubjectAlive();
}

void DetectionChordSetManager::dropClipRegistrations() { clipRegistrations.clear(); }

//==============================================================================
void DetectionChordSetManager::reloadDetectionChordSet (const juce::Uuid& chordSetUuid)
{
    // Holds the uuid by value, since the caller's reference may be gone when the posted call runs.
    const auto reload = [chordSetUuid] (DetectionChordSetManager& m) { m.reloadDetectionChordSet (chordSetUuid); };

    if (postUnlessOnMessageThread (reload))
        return;

    if (chordSetUuid.isNull())
        return;

    const auto chordSet = dataLibrary.findChordSet (chordSetUuid);

    if (chordSet == nullptr)
        return;

    // Set back on every way out, including the early return without a master track.
    const juce::ScopedValueSetter<bool> busyWhileLoading (busy, true);
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);

    // With busy set, onClipRemoved erases nothing, so entries of the clips deleted below would
    // stay in the map.
    dropClipRegistrations();

    const auto arrangement = getAnalysisArrangement != nullptr ? getAnalysisArrangement() : nullptr;
    const auto masterTrack = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (masterTrack == nullptr)
        return;

    for (const auto uid : masterTrack->getClipUids())
        arrangement->deleteClip (uid, fullEdit);

    // At the default of 4 beats this is 4 * 960 = 3840 ticks, which puts the clips at 0, 3840,
    // 7680 and so on.
    const auto duration = (double) chordDuration * ticksPerQuarterNote;
    auto index = 0;

    for (const auto& chord : chordSet->createChords (chordSetOctave))
    {
        // A null chord still gets its clip, without notes, so the chords after it keep their
        // places.
        const auto clipUid = arrangement->createNoteSequenceClip (loadedClipName, true, fullEdit);

        if (chord != nullptr)
            if (const auto clip = arrangement->getClip (clipUid))
                if (clip->getContentType() == Clip::noteSequenceContent && clip->getNoteSequence() != nullptr)
                    clip->getNoteSequence()->setFromChord (*chord, fullEdit);

        masterTrack->attachClip (clipUid, index * duration, duration, fullEdit);
        ++index;
    }
}

void DetectionChordSetManager::resetDetection()
{
    if (postUnlessOnMessageThread ([] (DetectionChordSetManager& m) { m.resetDetection(); }))
        return;

    const juce::ScopedValueSetter<bool> busyWhileEmptying (busy, true);
    // Goes before the deletions, so that no registration is left on a clip about to be deleted.
    unbindArrangement();

    const auto arrangement = getAnalysisArrangement != nullptr ? getAnalysisArrangement() : nullptr;
    const auto masterTrack = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (masterTrack != nullptr)
    {
        const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
        // What each deletion makes the views and the note sequences redo waits for the last one.
        const Core::Sequencer::UndoManager::ScopedBatch batch (undoManager);
        // A copy taken up front: the deletions cannot alter the list being walked, and its size
        // tells which clip is the last.
        const auto uids = masterTrack->getClipUids();

        for (size_t i = 0; i < uids.size(); ++i)
        {
            // Views redraw once, after the last clip.
            const ActionContext context {.undoable = false, .notify = i + 1 == uids.size(), .newTransaction = false};
            arrangement->deleteClip (uids[i], context);
        }
    }

    // Needed even when there was no track to empty, as the registrations were dropped above.
    observeCurrentArrangement();
}

void DetectionChordSetManager::setChordDurationInPpq (double beats)
{
    if (postUnlessOnMessageThread ([beats] (DetectionChordSetManager& m) { m.setChordDurationInPpq (beats); }))
        return;

    // Stored before the track is looked up, so a later load uses the new duration even if there is
    // no track now.
    chordDuration = (float) beats;

    const auto arrangement = getAnalysisArrangement != nullptr ? getAnalysisArrangement() : nullptr;
    const auto masterTrack = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (masterTrack == nullptr)
        return;

    const auto duration = (double) chordDuration * ticksPerQuarterNote;
    auto index = 0;

    // Views lay the track out once, after the last clip.
    const Core::Sequencer::UndoManager::ScopedBatch batch (undoManager);

    for (const auto uid : masterTrack->getClipUids())
    {
        // Start and length both come from the index, so gaps and overlaps vanish: at 2 beats a
        // clip lasts 1920 ticks and the third starts at 3840.
        masterTrack->setClipStart (uid, index * duration, unrecordedEdit);
        masterTrack->setClipLength (uid, duration, unrecordedEdit);
        ++index;
    }
}

//==============================================================================
void DetectionChordSetManager::observeCurrentArrangement()
{
    unbindArrangement();

    // Clips already in the arrangement get no registration here; onClipAdded makes one for each
    // clip that comes later.
    if (const auto arrangement = getAnalysisArrangement != nullptr ? getAnalysisArrangement() : nullptr)
        arrangementRegistration = std::make_unique<ArrangementRegistration> (this, arrangement.get());
}

void DetectionChordSetManager::unbindArrangement()
{
    dropClipRegistrations();
    arrangementRegistration.reset();
}

void DetectionChordSetManager::onClipAdded (Arrangement& source, unsigned int clipUid)
{
    if (busy)
        return;

    // A uid already in the map has its old registration replaced, so there is one per clip at
    // most.
    if (const auto clip = source.getClip (clipUid))
        clipRegistrations[clipUid] = std::make_unique<ClipRegistration> (this, clip.get());
}

void DetectionChordSetManager::onClipRemoved (Arrangement&, std::shared_ptr<Clip> clip)
{
    if (!busy && clip != nullptr)
        clipRegistrations.erase (clip->getUid());
}

} // namespace Quorel::Plugin
