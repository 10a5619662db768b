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
    /** Watches one track and asks the owner for a new result by the notification rules. */
    class TrackObserver : public Track::Observer
    {
    public:
        TrackObserver (MasterTransform& owner, Track& track, bool observesMasterTrack);

        void onClipAttached (Track& track, unsigned int clipUid) override
        {
            notifyWhenBoundOrFollowing (track, clipUid);
        }
        void onClipDetached (Track& track, unsigned int clipUid) override
        {
            notifyWhenBoundOrFollowing (track, clipUid);
        }
        void onClipMoved (Track& track, unsigned int clipUid) override { notifyWhenBoundOrFollowing (track, clipUid); }
        void onClipResized (Track&, unsigned int clipUid) override;
        void onClipChanged (Track&, unsigned int clipUid) override;

    private:
        /** Whether a placement change of the clip can change the result. */
        bool concerns (Track& track, unsigned int clipUid) const;
        void notifyWhenBoundOrFollowing (Track& track, unsigned int clipUid);
        bool isOwnClip (unsigned int clipUid) const;

        MasterTransform& owner;
        bool observesMasterTrack;
        ScopedObserver<TrackObserver, Track> registration;
    };

    /** The uids the transform is bound by, read from its properties once per change of them. */
    struct Binding
    {
        unsigned int arrangementUid = 0, trackUid = 0, clipUid = 0;
    };

    /** What the last run read: the span of its clip and the chord clips over it. Until a run has
        read them, every change of the chord track is taken to matter.
    */
    struct Reading
    {
        bool everything = true;
        double start = 0.0, end = 0.0;
        std::vector<unsigned int> masterClipUids;
    };

    const Binding& getBinding() const;

    /** Whether the last run read the chord clip, or the clip now lies over the span it read. */
    bool reads (const Track& masterTrack, unsigned int masterClipUid) const;

    std::unique_ptr<TrackObserver> masterTrackObserver;
    std::unique_ptr<TrackObserver> ownTrackObserver;
    std::unique_ptr<ScopedObserver<MasterTransform, NoteSequence>> sequenceObserver;
    bool followsMasterTrack = false;
    mutable Binding binding;
    mutable std::uint64_t bindingRevision = 0;
    Reading reading;
};

} // namespace Quorel::Core::Sequencer
