/*
 * Fills a clip with the chords that the arrangement's master track holds over the clip's time
 * span. Binding stores three uids and sets up watchers; a relevant change then asks for a reapply,
 * and apply looks up the clips again, writes the notes and tells the master watcher what it read.
 * That last step narrows the watch from the whole lane to the span and clips that mattered. A clip
 * on the master track itself takes a separate path, chosen by followsMasterTrack.
 */
#include "transforms/core/MasterTransform.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
MasterTransform::TrackWatcher::TrackWatcher (MasterTransform& transform, const std::shared_ptr<Track>& track,
                                             bool watchesMaster) :
    owner (transform),
    watchedTrack (track), watchesMasterTrack (watchesMaster)
{
}

MasterTransform::TrackWatcher::~TrackWatcher()
{
    // The track is held weakly and may already be gone, in which case there is nothing to stop.
    if (const auto track = watchedTrack.lock())
        track->stopWatching (*this);
}

void MasterTransform::TrackWatcher::watch (const ClipWatches::Watch& watch)
{
    if (const auto track = watchedTrack.lock())
        track->watch (*this, watch);
}

void MasterTransform::TrackWatcher::onWatchedClipChanged (Track&, unsigned int clipUid, ClipWatches::Change change)
{
    // Its own clip's content is the sequence itself, which recomputes on its own; off the chord
    // track only the clip's placement matters.
    const auto own = clipUid == owner.getBinding().clipUid;

    // Content gets through just for other clips on the master track. Changes of another kind, such
    // as moving the own clip, always ask for a reapply because they can alter the overlap.
    if (change == ClipWatches::Change::content && (own || !watchesMasterTrack))
        return;

    owner.notifyNeedsReapply();
}

//==============================================================================
MasterTransform::MasterTransform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    Transform (uid, owner, undoManager, shouldSerialize)
{
    // Zero stands for unbound: apply treats a zero track or clip uid as nothing to read.
    for (const auto* key : {arrangementUidKey, trackUidKey, clipUidKey})
        getProperties().set<unsigned int> (key, 0u, ActionContext::allClear());
}

MasterTransform::~MasterTransform()
{
    // The observers call back into this transform, so they are removed while its other members
    // still exist.
    sequenceObserver.reset();
    ownTrackWatcher.reset();
    masterTrackWatcher.reset();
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

void MasterTransform::watchReading (const ClipWatches::Watch& reading)
{
    // There is no master watcher until observe has resolved the binding, nor after unbind; the
    // reading is then dropped.
    if (masterTrackWatcher != nullptr)
        masterTrackWatcher->watch (reading);
}

// The uids are stored first because observe reads them back through getBinding. They stay stored
// even if observe cannot find the arrangement or track yet.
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
        // On the master track the clip's own sequence is a source of the result, so it is observed
        // directly. Elsewhere a watch on the clip's placement is enough.
        const auto clip = arrangement->getClip (bound.clipUid);

        if (auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr)
            sequenceObserver = std::make_unique<ScopedObserver<MasterTransform, NoteSequence>> (this, sequence);
    }
    else
    {
        ownTrackWatcher = std::make_unique<TrackWatcher> (*this, track, false);
        ownTrackWatcher->watch ({.clipUids = {bound.clipUid}});
    }

    masterTrackWatcher = std::make_unique<TrackWatcher> (*this, master, true);
    // Nothing has been read yet, so the whole lane is watched until apply reports a narrower
    // reading.
    watchReading ({.wholeLane = true});
}

void MasterTransform::unbind()
{
    for (const auto* key : {arrangementUidKey, trackUidKey, clipUidKey})
        getProperties().set<unsigned int> (key, 0u, ActionContext::allClear());

    sequenceObserver.reset();
    ownTrackWatcher.reset();
    masterTrackWatcher.reset();
    // With the flag down, a clip that has notes is left alone by apply again.
    followsMasterTrack = false;
}

// Returns true when the master track was consulted, even if no clip overlapped, and false when the
// notes were left untouched because the clip has its own or the binding does not resolve.
bool MasterTransform::apply (std::vector<TransformedNote>& notes)
{
    // A clip with notes of its own keeps them, whatever the chord track holds.
    if (!notes.empty() && !followsMasterTrack)
    {
        watchReading ({});
        return false;
    }

    const auto bound = getBinding();
    const auto arrangement = getProject().getArrangement (bound.arrangementUid);
    const auto clipUid = bound.clipUid;
    const auto trackUid = bound.trackUid;
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
    const auto track = arrangement != nullptr && clipUid != 0 && trackUid != 0 && master != nullptr
                           ? arrangement->getTrack (trackUid)
                           : nullptr;

    if (track == nullptr)
    {
        // The whole lane stays watched, so that a later change there can prompt another try.
        watchReading ({.wholeLane = true});
        return false;
    }

    const auto start = track->getClipStart (clipUid);
    // The end is held at or after the start, so a negative length gives an empty span instead of a
    // reversed one.
    const auto end = std::max (start + track->getClipLength (clipUid), start);
    ClipWatches::Watch reading {.start = start, .end = end};

    if (followsMasterTrack)
        reading.clipUids.push_back (clipUid);

    bool cleared = false;

    for (auto masterClipUid : master->getClipUidsOverlapping (start, end))
    {
        const auto masterStart = master->getClipStart (masterClipUid);
        const auto masterEnd = std::max (masterStart + master->getClipLength (masterClipUid), masterStart);
        const auto from = std::max (start, masterStart);
        const auto overlap = std::min (end, masterEnd) - from;

        // Recorded before the sequence is checked, so a clip that has no sequence now is still
        // watched.
        reading.clipUids.push_back (masterClipUid);

        // The incoming notes are cleared once, at the first overlapping clip. Clearing on each
        // pass would lose the chords of earlier clips, and clearing before the loop would empty
        // the notes when nothing overlaps.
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
            // Each note fills the whole overlap, whatever its own timing, with its start counted
            // from the clip's start. For a clip at 4 to 12 and a master clip at 8 to 16, the notes
            // start at 4 and last 4.
            note.start = from - start;
            note.length = overlap;
            note.fromChordSequence = followsMasterTrack;
            notes.push_back (note);
        }
    }

    // Reported after the loop, when the list of clips read is complete.
    watchReading (reading);
    return true;
}

} // namespace Quorel::Core::Sequencer
