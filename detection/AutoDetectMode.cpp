#include "detection/AutoDetectMode.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"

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
}

bool AutoDetectMode::isWatchingTrack() const noexcept
{
    return trackRegistration != nullptr && trackRegistration->isSubjectAlive() && !arrangement.expired();
}

void AutoDetectMode::setEnabled (bool shouldBeEnabled)
{
    enabled.store (shouldBeEnabled);
    triggerAsyncUpdate();
}

void AutoDetectMode::handleAsyncUpdate()
{
    if (enabled.load())
        detect();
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
    const auto target = arrangement.lock();

    if (target == nullptr || target->getMasterTrack() == nullptr)
        return;

    // Selecting the detected scale is a consequence of the edit that triggered it, not a step of its own.
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    const auto chords = collectChords();
    rankedChords = notesOf (chords);

    scaleAnalyser.clear();
    scaleAnalyser.setChords (chords);
    scaleAnalyser.analyseAllScales();

    const auto published = scaleAnalyser.getResults();
    auto results = published != nullptr ? std::make_shared<ResultList> (*published) : std::make_shared<ResultList>();

    if (browse != nullptr)
        browse->setAnalyseResults (std::move (results), true);
}

//==============================================================================
void AutoDetectMode::onClipAttached (Track&, unsigned int)
{
    if (enabled.load())
        detect();
}

void AutoDetectMode::onClipEdited()
{
    if (enabled.load() && !attachOnly)
        detect();
}

void AutoDetectMode::onClipDetached (Track&, unsigned int) { onClipEdited(); }
void AutoDetectMode::onClipMoved (Track&, unsigned int) { onClipEdited(); }
void AutoDetectMode::onClipResized (Track&, unsigned int) { onClipEdited(); }

void AutoDetectMode::onClipChanged (Track&, unsigned int)
{
    if (!attachOnly)
    {
        onClipEdited();
        return;
    }

    // The clip the detection attached grows as the rest of the chord's notes arrive: the ranking
    // follows, and a change that leaves every chord as it was (a mute, a rename) does not rank again.
    if (enabled.load() && notesOf (collectChords()) != rankedChords)
        detect();
}

} // namespace Quorel::Suggest
