#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/Transform.h"

#include <memory>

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
    /** Watches one track and asks the owner for a new result by the notification rules. */
    class TrackObserver : public Track::Observer
    {
    public:
        TrackObserver (MasterTransform& owner, Track& track, bool observesMasterTrack);

        void onClipAttached (Track&, unsigned int clipUid) override { notifyWhenBoundOrFollowing (clipUid); }
        void onClipDetached (Track&, unsigned int clipUid) override { notifyWhenBoundOrFollowing (clipUid); }
        void onClipMoved (Track&, unsigned int clipUid) override { notifyWhenBoundOrFollowing (clipUid); }
        void onClipResized (Track&, unsigned int clipUid) override;
        void onClipChanged (Track&, unsigned int clipUid) override;

    private:
        void notifyWhenBoundOrFollowing (unsigned int clipUid);
        bool isOwnClip (unsigned int clipUid) const;

        MasterTransform& owner;
        bool observesMasterTrack;
        ScopedObserver<TrackObserver, Track> registration;
    };

    unsigned int getUidProperty (const char* key) const;

    std::unique_ptr<TrackObserver> masterTrackObserver;
    std::unique_ptr<TrackObserver> ownTrackObserver;
    std::unique_ptr<ScopedObserver<MasterTransform, NoteSequence>> sequenceObserver;
    bool followsMasterTrack = false;
};

} // namespace Quorel::Core::Sequencer
