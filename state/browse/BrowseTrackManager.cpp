#include "state/browse/BrowseTrackManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/content/ChordSet.h"
#include "theory/scales/ScaleAnalyser.h"

#include <optional>
#include <set>

namespace Quorel::State
{
namespace
{

constexpr const char* chordClipName = "Chord";
constexpr Core::Sequencer::ActionContext recorded {};

} // namespace

BrowseTrackManager::BrowseTrackManager (const Services& servicesToUse,
                                        std::weak_ptr<Core::Sequencer::Track> trackToKeep, bool chordSetMode,
                                        float chordLength) :
    services (servicesToUse),
    track (std::move (trackToKeep)), isChordSetTrack (chordSetMode)
{
    services.browse.addListener (this);
    chordLengthBeats = chordLength;
    triggerAsyncUpdate();

    chordSet = services.browse.getSelectedChordSet();
    chordSetChanged();
    scale = services.browse.getSelectedScale();
    scaleChanged();
}

BrowseTrackManager::~BrowseTrackManager()
{
    cancelPendingUpdate();
    services.browse.removeListener (this);
}

void BrowseTrackManager::selectedChordSetChanged (Browse::ChordSetPtr newChordSet)
{
    if (isChordSetTrack)
        keepMatchingTrack.store (false);
    chordSet = std::move (newChordSet);
    chordSetChanged();
}

void BrowseTrackManager::selectedScaleChanged (Browse::ScalePtr newScale)
{
    if (!isChordSetTrack)
        keepMatchingTrack.store (false);
    scale = std::move (newScale);
    scaleChanged();
}

void BrowseTrackManager::setChordLength (float beats)
{
    // A length announced again, as after a restore, would only lay the same clips out anew.
    if (beats == chordLengthBeats)
        return;
    chordLengthBeats = beats;
    keepMatchingTrack.store (false);
    triggerAsyncUpdate();
}

void BrowseTrackManager::handleAsyncUpdate()
{
    scaleChanged();
    chordSetChanged();
    keepMatchingTrack.store (false);
}

bool BrowseTrackManager::holdsExactly (const std::vector<ChordPtr>& chords) const
{
    const auto kept = track.lock();
    if (kept == nullptr)
        return false;

    const auto uids = kept->getClipUids();
    if (uids.size() != chords.size())
        return false;

    const double length = (double) chordLengthBeats * ticksPerBeat;
    for (size_t index = 0; index < uids.size(); ++index)
    {
        const auto uid = uids[index];
        const auto clip = kept->getArrangement().getClip (uid);
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        if (sequence == nullptr || !sequence->isChord() || clip->getName() != chordClipName
            || kept->getClipStart (uid) != (double) index * length || kept->getClipLength (uid) != length)
            return false;

        std::set<int> wanted;
        if (chords[index] != nullptr)
            for (const auto note : chords[index]->getMidiNotes())
                wanted.insert ((int) note);

        std::set<int> held;
        for (const auto& [noteUid, note] : sequence->getNotes())
            held.insert ((int) note->key);

        if (held != wanted || sequence->getNotes().size() != wanted.size())
            return false;
    }
    return true;
}

void BrowseTrackManager::clearClips()
{
    const auto kept = track.lock();
    if (kept == nullptr)
        return;

    const Core::Sequencer::ScopedTransaction scope (services.undoManager, "BrowseTrackManager::clearClips");
    for (const auto uid : kept->getClipUids())
    {
        kept->detachClip (uid, recorded);
        kept->getArrangement().deleteClip (uid, recorded);
    }
}

unsigned int BrowseTrackManager::createAndAttachClip (const ChordPtr& chord, int index)
{
    const auto kept = track.lock();
    if (kept == nullptr)
        return 0;

    const Core::Sequencer::ScopedTransaction scope (services.undoManager, "BrowseTrackManager::createAndAttachClip");
    auto& arrangement = kept->getArrangement();
    const auto uid = arrangement.createNoteSequenceClip (chordClipName, true, recorded);

    // Filling the new clip is part of creating it, not an edit of its own.
    if (const auto clip = arrangement.getClip (uid))
        if (auto* sequence = clip->getNoteSequence(); sequence != nullptr && chord != nullptr)
            sequence->setFromChord (*chord, Core::Sequencer::ActionContext::allClear());

    const double length = (double) chordLengthBeats * ticksPerBeat;
    kept->attachClip (uid, index * length, length, recorded);
    return uid;
}

void BrowseTrackManager::chordSetChanged()
{
    if (!isChordSetTrack || chordSet == nullptr)
        return;

    auto chords = chordSet->createChords (chordSetOctave);
    if (services.isChordSetLockOn && services.isChordSetLockOn())
    {
        Core::MusicTheory::ScaleAnalyser analyser;
        analyser.setChords (chords);
        analyser.analyseAllScales();
        const auto results = analyser.getResults();
        const auto target = services.browse.getSelectedScale();
        if (results != nullptr && !results->empty() && results->front().getScale() != nullptr && target != nullptr)
            chords = Core::Data::ChordSet::getChordsForScale (chordSet, results->front().getScale(), target,
                                                              chordSetOctave, true);
    }

    if (keepMatchingTrack.load() && holdsExactly (chords))
        return;

    const Core::Sequencer::ScopedTransaction scope (services.undoManager, "BrowseTrackManager::chordSetChanged");
    clearClips();
    for (size_t index = 0; index < chords.size(); ++index)
        createAndAttachClip (chords[index], (int) index);
}

void BrowseTrackManager::scaleChanged()
{
    if (isChordSetTrack || scale == nullptr)
        return;

    const auto octave = services.browse.getMainScaleOctave();
    const auto colour = services.browse.getColourSettings();
    const bool recolours = colour.category != ColourSettings::noCategory && services.recolourArrangement != nullptr;
    const auto triads = scale->getTriads (octave);

    // A colour replaces the triads, so only an uncoloured track can be seen to hold them already; a coloured
    // one that a restored session brought back was built from the scale and the colour it restored.
    const auto kept = track.lock();
    if (keepMatchingTrack.load()
        && (recolours ? kept != nullptr && !kept->getClipUids().empty() : holdsExactly (triads)))
        return;

    // The colour replaces the triads without an undo record, so recorded triads could not be undone cleanly:
    // undoing their clearing would bring the old clips back over the coloured ones.
    std::optional<Core::Sequencer::UndoManager::ScopedSuspend> suspend;
    if (recolours)
        suspend.emplace (services.undoManager);

    // The lanes showing the track look over the new clips once, at the end.
    const Core::Sequencer::UndoManager::ScopedBatch batch (services.undoManager);

    const auto placeTriads = [this, &triads]
    {
        clearClips();
        for (size_t index = 0; index < triads.size(); ++index)
            createAndAttachClip (triads[index], (int) index);
    };

    if (!recolours || kept == nullptr)
    {
        placeTriads();
        return;
    }

    // The colour clears the track and builds it from the scale, or leaves it as it was. Built clips have
    // new uids, so a track that held clips shows which it did, and gets triads only where the colour
    // built nothing; an empty track gets them first, as the colour may build an empty track.
    const auto before = kept->getClipUids();
    if (before.empty())
        placeTriads();

    services.recolourArrangement (kept->getArrangement().getUid(), colour);

    if (!before.empty() && kept->getClipUids() == before)
        placeTriads();
}

} // namespace Quorel::State
