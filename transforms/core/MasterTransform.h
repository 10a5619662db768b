#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/Transform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer
{
/** Ties a clip to the chord track of its arrangement.

    On the master track it lays the notes of each overlapping master clip across the overlap; on any
    other track an empty clip receives the chord notes of every master clip under it.
*/
class MasterTransform : public Transform, public NoteSequence::Observer
{
public:
    static constexpr auto arrangementUidKey = "arrangementUid";
    static constexpr auto trackUidKey = "trackUid";
    static constexpr auto clipUidKey = "clipUid";

    MasterTransform (unsigned int uid, Project& project, UndoManager& undoManager, bool shouldSerialize);
    ~MasterTransform() override;

    std::type_index getTypeInfo() const override { return typeid (MasterTransform); }
    std::string_view getTypeName() const override { return TypeNames::master; }

    bool apply (std::vector<TransformedNote>& notes) override;

    void observe() override;
    void unbind() override;

    /** Sets the three uids without recording and binds. */
    void bind (unsigned int arrangementUid, unsigned int trackUid, unsigned int clipUid);

    bool followsMaster() const noexcept { return followsMasterTrack; }

    void onChordChanged (NoteSequence&) override { notifyNeedsReapply(); }

private:
    /** Watches the clips of one track that the result depends on and asks the owner for a new one. */
    class TrackWatcher : public ClipWatches::Watcher
    {
    public:
        TrackWatcher (MasterTransform& owner, const std::shared_ptr<Track>& track, bool watchesMasterTrack);
        ~TrackWatcher() override;

        void watch (const ClipWatches::Watch& watch);
        void onWatchedClipChanged (Track& track, unsigned int clipUid, ClipWatches::Change change) override;

    private:
        MasterTransform& owner;
        std::weak_ptr<Track> watchedTrack;
        bool watchesMasterTrack;
    };

    /** The uids the transform is bound by, read from its properties once per change of them. */
    struct Binding
    {
        unsigned int arrangementUid = 0, trackUid = 0, clipUid = 0;
    };

    const Binding& getBinding() const;

    /** Watches on the chord track what the last run read: the chord clips it took and the span of
        its clip. Until a run has read them, every change of the chord track is taken to matter.
    */
    void watchReading (const ClipWatches::Watch& reading);

    std::unique_ptr<TrackWatcher> masterTrackWatcher;
    std::unique_ptr<TrackWatcher> ownTrackWatcher;
    std::unique_ptr<ScopedObserver<MasterTransform, NoteSequence>> sequenceObserver;
    bool followsMasterTrack = false;
    mutable Binding binding;
    mutable std::uint64_t bindingRevision = 0;
};

} // namespace Quorel::Core::Sequencer
