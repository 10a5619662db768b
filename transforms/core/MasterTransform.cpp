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
    return clipUid == owner.getBinding().clipUid;
}

bool MasterTransform::TrackObserver::concerns (Track& track, unsigned int clipUid) const
{
    // A clip off the chord track never lies on it, so only the reading decides; a chord clip also
    // lays out the chord clips that overlap it, so it hears of them as well.
    if (observesMasterTrack && !owner.followsMasterTrack)
        return owner.reads (track, clipUid);

    return isOwnClip (clipUid) || (observesMasterTrack && owner.reads (track, clipUid));
}

void MasterTransform::TrackObserver::notifyWhenBoundOrFollowing (Track& track, unsigned int clipUid)
{
    if (concerns (track, clipUid))
        owner.notifyNeedsReapply();
}

void MasterTransform::TrackObserver::onClipResized (Track& track, unsigned int clipUid)
{
    if (concerns (track, clipUid))
        owner.notifyNeedsReapply();
}

void MasterTransform::TrackObserver::onClipChanged (Track& track, unsigned int clipUid)
{
    if (observesMasterTrack && !owner.followsMasterTrack && owner.reads (track, clipUid))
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

const MasterTransform::Binding& MasterTransform::getBinding() const
{
    // Asked by every notification of the watched tracks, so read again only after a change.
    if (const auto revision = getProperties().getRevision(); revision != bindingRevision)
    {
        const auto& read = getProperties();
        binding = {read.get<unsigned int> (arrangementUidKey, 0u), read.get<unsigned int> (trackUidKey, 0u),
                   read.get<unsigned int> (clipUidKey, 0u)};
        bindingRevision = revision;
    }

    return binding;
}

bool MasterTransform::reads (const Track& masterTrack, unsigned int masterClipUid) const
{
    if (reading.everything)
        return true;

    const auto& read = reading.masterClipUids;

    if (std::find (read.begin(), read.end(), masterClipUid) != read.end())
        return true;

    const auto meta = masterTrack.getClipMeta (masterClipUid);

    if (!meta.has_value())
        return false;

    const auto masterStart = meta->timeInterval.start;
    const auto masterEnd = std::max (masterStart + meta->timeInterval.length, masterStart);
    const auto from = std::max (reading.start, masterStart);
    return std::max (std::min (reading.end, masterEnd), from) - from > 0.0;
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
    const auto bound = getBinding();
    const auto arrangement = getProject().getArrangement (bound.arrangementUid);

    if (arrangement == nullptr)
        return;

    const auto track = arrangement->getTrack (bound.trackUid);
    const auto master = arrangement->getMasterTrack();

    if (track == nullptr || master == nullptr)
        return;

    followsMasterTrack = track == master;

    if (followsMasterTrack)
    {
        const auto clip = arrangement->getClip (bound.clipUid);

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
    reading = {};
}

bool MasterTransform::apply (std::vector<TransformedNote>& notes)
{
    reading = {};

    // A clip with notes of its own keeps them, whatever the chord track holds.
    if (!notes.empty() && !followsMasterTrack)
    {
        reading.everything = false;
        return false;
    }

    const auto bound = getBinding();
    const auto arrangement = getProject().getArrangement (bound.arrangementUid);
    const auto clipUid = bound.clipUid;
    const auto trackUid = bound.trackUid;
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (arrangement == nullptr || clipUid == 0 || trackUid == 0 || master == nullptr)
        return false;

    const auto track = arrangement->getTrack (trackUid);

    if (track == nullptr)
        return false;

    const auto start = track->getClipStart (clipUid);
    const auto end = std::max (start + track->getClipLength (clipUid), start);
    bool cleared = false;
    reading.everything = false;
    reading.start = start;
    reading.end = end;

    for (auto masterClipUid : master->getClipUids())
    {
        const auto masterStart = master->getClipStart (masterClipUid);
        const auto masterEnd = std::max (masterStart + master->getClipLength (masterClipUid), masterStart);
        const auto from = std::max (start, masterStart);
        const auto overlap = std::max (std::min (end, masterEnd), from) - from;

        if (!(overlap > 0.0))
            continue;

        reading.masterClipUids.push_back (masterClipUid);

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
