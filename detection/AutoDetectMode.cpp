#include "detection/AutoDetectMode.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"

#include <utility>

namespace Quorel::Suggest
{

AutoDetectMode::AutoDetectMode (std::shared_ptr<Arrangement> arrangementToWatch, ResultsReceiver* browseState,
                                Core::Sequencer::UndoManager* manager) :
    undoManager (manager),
    browse (browseState)
{
    rebind (std::move (arrangementToWatch));
}

AutoDetectMode::~AutoDetectMode() { cancelPendingUpdate(); }

void AutoDetectMode::rebind (std::shared_ptr<Arrangement> arrangementToWatch)
{
    trackRegistration.reset();
    arrangement = arrangementToWatch;

    if (arrangementToWatch != nullptr)
        if (const auto masterTrack = arrangementToWatch->getMasterTrack())
            trackRegistration = std::make_unique<TrackRegistration> (this, masterTrack.get());

    // The chords found here came with the selected scale, as a restore brings both: until they change,
    // the ranking of them keeps that scale.
    rankedChords = notesOf (collectChords());
    restoredSelection = true;
    requestRanking (true);
}

bool AutoDetectMode::isWatchingTrack() const noexcept
{
    return trackRegistration != nullptr && trackRegistration->isSubjectAlive() && !arrangement.expired();
}

void AutoDetectMode::setEnabled (bool shouldBeEnabled)
{
    // Only a switch on ranks anew: a host or a restore announcing the same value again changes nothing.
    if (!enabled.exchange (shouldBeEnabled) && shouldBeEnabled)
        requestRanking (true);
}

void AutoDetectMode::requestRanking (bool force)
{
    if (force)
        forceRanking.store (true);
    triggerAsyncUpdate();
}

void AutoDetectMode::handleAsyncUpdate()
{
    const auto selection = std::exchange (restoredSelection, false) ? Selection::keep : Selection::best;
    const auto forced = forceRanking.exchange (false);

    if (enabled.load())
        rankIfChanged (forced, selection);
}

//==============================================================================
std::vector<AutoDetectMode::ChordPtr> AutoDetectMode::collectChords() const
{
    std::vector<ChordPtr> chords;
    const auto target = arrangement.lock();
    const auto masterTrack = target != nullptr ? target->getMasterTrack() : nullptr;

    if (masterTrack == nullptr)
        return chords;

    for (const auto uid : masterTrack->getClipUids())
    {
        const auto clip = target->getClip (uid);

        if (clip == nullptr || clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent)
            continue;

        const auto* sequence = clip->getNoteSequence();

        if (sequence == nullptr || !sequence->isChord())
            continue;

        const auto& transformedChord = sequence->getTransformedChord();

        if (transformedChord.has_value() && *transformedChord != nullptr)
            if (auto chord = (*transformedChord)->getChord (true))
                chords.push_back (std::move (chord));
    }

    return chords;
}

AutoDetectMode::ChordNotes AutoDetectMode::notesOf (const std::vector<ChordPtr>& chords)
{
    ChordNotes notes;
    notes.reserve (chords.size());

    for (const auto& chord : chords)
        notes.push_back (chord->getMidiNotes());

    return notes;
}

void AutoDetectMode::detect()
{
    cancelPendingUpdate();
    restoredSelection = false;
    forceRanking.store (false);
    rankIfChanged (true, Selection::best);
}

void AutoDetectMode::rankIfChanged (bool force, Selection selection)
{
    const auto target = arrangement.lock();

    if (target == nullptr || target->getMasterTrack() == nullptr)
        return;

    const auto chords = collectChords();
    auto notes = notesOf (chords);
    const bool unchanged = notes == rankedChords;

    if (!force && unchanged)
        return;

    // Only the chords that were there already keep the selected scale.
    if (!unchanged)
        selection = Selection::best;

    const bool hadChords = !rankedChords.empty();
    rankedChords = std::move (notes);

    // Selecting the detected scale is a consequence of the edit that triggered it, not a step of its own.
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);

    if (!chords.empty())
        rank (chords, selection);
    else if (hadChords && browse != nullptr)
        browse->clearAnalyseResults();
}

void AutoDetectMode::rank (const std::vector<ChordPtr>& chords, Selection selection)
{
    scaleAnalyser.clear();
    scaleAnalyser.setChords (chords);
    scaleAnalyser.analyseAllScales();

    const auto published = scaleAnalyser.getResults();
    auto results = published != nullptr ? std::make_shared<ResultList> (*published) : std::make_shared<ResultList>();

    if (browse != nullptr)
        browse->setAnalyseResults (std::move (results), selection == Selection::best);
}

//==============================================================================
void AutoDetectMode::onClipAttached (Track&, unsigned int)
{
    if (enabled.load())
        requestRanking (!attachOnly);
}

void AutoDetectMode::onClipDetached (Track&, unsigned int)
{
    if (enabled.load())
        requestRanking (!attachOnly);
}

void AutoDetectMode::onClipMoved (Track&, unsigned int)
{
    if (enabled.load() && !attachOnly)
        requestRanking (true);
}

void AutoDetectMode::onClipResized (Track&, unsigned int)
{
    if (enabled.load() && !attachOnly)
        requestRanking (true);
}

void AutoDetectMode::onClipChanged (Track&, unsigned int)
{
    // A detected chord grows note by note after its clip was attached; a change that leaves every chord
    // as it was (a mute, a rename) finds the chords ranked already.
    if (enabled.load())
        requestRanking (!attachOnly);
}

} // namespace Quorel::Suggest
