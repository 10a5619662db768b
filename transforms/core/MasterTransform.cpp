#include "transforms/core/MasterTransform.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
MasterTransform::TrackObserver::TrackObserver (MasterTransform& transform, Track& track, bool observesMaster) :
    owner (transform), observesMasterTrack (observesMaster), registration (this, &track)
{
}

bool MasterTransform::TrackObserver::isOwnClip (unsigned int clipUid) const
{
    return clipUid == owner.getUidProperty (clipUidKey);
}

void MasterTransform::TrackObserver::notifyWhenBoundOrFollowing (unsigned int clipUid)
{
    if (isOwnClip (clipUid) || (observesMasterTrack && !owner.followsMasterTrack))
        owner.notifyNeedsReapply();
}

void MasterTransform::TrackObserver::onClipResized (Track&, unsigned int clipUid)
{
    if (isOwnClip (clipUid) || observesMasterTrack)
        owner.notifyNeedsReapply();
}

void MasterTransform::TrackObserver::onClipChanged (Track&, unsigned int)
{
    if (observesMasterTrack && !owner.followsMasterTrack)
        owner.notifyNeedsReapply();
}

//==============================================================================
MasterTransform::MasterTransform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    for (const auto* key : {arrangementUidKey, trackUidKey, clipUidKey})
        getProperties().set<unsigned int> (key, 0u, ActionContext::allClear());
}

MasterTransform::~MasterTransform()
{
    sequenceObserver.reset();
    ownTrackObserver.reset();
    masterTrackObserver.reset();
}

unsigned int MasterTransform::getUidProperty (const char* key) const
{
    return getProperties().get<unsigned int> (key, 0u);
}

void MasterTransform::bind (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid)
{
    getProperties().set<unsigned int> (arrangementUidKey, arrangementUid, ActionContext::allClear());
    getProperties().set<unsigned int> (trackUidKey, trackUid, ActionContext::allClear());
    getProperties().set<unsigned int> (clipUidKey, clipUid, ActionContext::allClear());
    observe();
}

void MasterTransform::observe()
{
    const auto arrangement = getProject().getArrangement (getUidProperty (arrangementUidKey));

    if (arrangement == nullptr)
        return;

    const auto track = arrangement->getTrack (getUidProperty (trackUidKey));
    const auto master = arrangement->getMasterTrack();

    if (track == nullptr || master == nullptr)
        return;

    followsMasterTrack = track == master;

    if (followsMasterTrack)
    {
        const auto clip = arrangement->getClip (getUidProperty (clipUidKey));

        if (auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr)
            sequenceObserver = std::make_unique<ScopedObserver<MasterTransform, NoteSequence>> (this, sequence);
    }
    else
    {
        ownTrackObserver = std::make_unique<TrackObserver> (*this, *track, false);
    }

    masterTrackObserver = std::make_unique<TrackObserver> (*this, *master, true);
}

void MasterTransform::unbind()
{
    for (const auto* key : {arrangementUidKey, trackUidKey, clipUidKey})
        getProperties().set<unsigned int> (key, 0u, ActionContext::allClear());

    sequenceObserver.reset();
    ownTrackObserver.reset();
    masterTrackObserver.reset();
    followsMasterTrack = false;
}

bool MasterTransform::apply (std::vector<TransformedNote>& notes)
{
    if (!notes.empty() && !followsMasterTrack)
        return false;

    const auto arrangement = getProject().getArrangement (getUidProperty (arrangementUidKey));
    const auto clipUid = getUidProperty (clipUidKey);
    const auto trackUid = getUidProperty (trackUidKey);
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (arrangement == nullptr || clipUid == 0 || trackUid == 0 || master == nullptr)
        return false;

    const auto track = arrangement->getTrack (trackUid);

    if (track == nullptr)
        return false;

    const auto start = track->getClipStart (clipUid);
    const auto end = std::max (start + track->getClipLength (clipUid), start);
    bool cleared = false;

    for (auto masterClipUid : master->getClipUids())
    {
        const auto masterStart = master->getClipStart (masterClipUid);
        const auto masterEnd = std::max (masterStart + master->getClipLength (masterClipUid), masterStart);
        const auto from = std::max (start, masterStart);
        const auto overlap = std::max (std::min (end, masterEnd), from) - from;

        if (!(overlap > 0.0))
            continue;

        if (followsMasterTrack && !cleared)
        {
            notes.clear();
            cleared = true;
        }

        const auto masterClip = arrangement->getClip (masterClipUid);
        const auto* sequence = masterClip != nullptr ? masterClip->getNoteSequence() : nullptr;

        if (sequence == nullptr)
            continue;

        std::vector<TransformedNote> taken;

        if (followsMasterTrack)
            for (const auto& note : sequence->getSortedNotes())
                taken.emplace_back (*note, true);
        else
            taken = sequence->getSlaveChordNotes();

        for (auto& note : taken)
        {
            note.start = from - start;
            note.length = overlap;
            note.fromChordSequence = followsMasterTrack;
            notes.push_back (note);
        }
    }

    return true;
}

} // namespace Quorel::Core::Sequencer
