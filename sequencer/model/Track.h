#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/UidOwner.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/ClipWatches.h"
#include "sequencer/notes/TimeInterval.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/Undoable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <any>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class NoteSequenceDetachAction;
class UndoManager;

/** What a track is created with (Arrangement::TrackOptions). */
struct TrackOptions
{
    bool isMaster = false;
    std::string name;

    /** Carried for the callers; the track does not read it. */
    std::string description;

    bool detached = false;
};

/** One lane of an arrangement.

    The track does not own clips: the arrangement does, and the track places them by uid, keeping
    for each a ClipMeta (interval on the lane and content offset). Placing a note-sequence clip also
    equips its sequence with the transforms the track's role needs. Every placement edit is an
    undoable action under a "Track::..." transaction name, and every placement change is reported
    to the track's observers.

    Single-clip edits neither prevent overlaps nor clamp nor snap; callers keep lanes free of
    overlaps. The track belongs to the message thread: debug builds assert it at every edit and at
    reading.
*/
class Track : private Utilities::NonCopyable,
              public UidOwner<unsigned int>,
              public Undoable,
              public Serializable,
              public ISubject,
              public Clip::Observer,
              public Properties::Observer
{
public:
    /** Where a clip sits on the lane. Content at time t plays at start + t - contentOffset. */
    struct ClipMeta : public Serializable
    {
        ClipMeta() = default;
        ClipMeta (double start, double length, double offset) : timeInterval (start, length), contentOffset (offset) {}
        ClipMeta (const ClipMeta&) = default;
        ClipMeta& operator= (const ClipMeta&) = default;

        TimeInterval timeInterval;
        double contentOffset = 0.0;

        SerializedData serialize() const override;
        std::function<void()> deserialize (const SerializedData& data) override;
    };

    /** A placement to attach a clip with. */
    struct ClipSpan
    {
        double start = 0.0;
        double length = 0.0;
        double contentOffset = 0.0;
    };

    /** A clip lifted out of an interval: start relative to the interval's start. */
    struct ClipPlacement
    {
        unsigned int clipUid = 0;
        double start = 0.0;
        double length = 0.0;
        double contentOffset = 0.0;
    };

    /** Moves the clips of [sourceStart, sourceStart + length) to destinationStart. */
    struct IntervalMove
    {
        double length = 0.0;
        double sourceStart = 0.0;
        double destinationStart = 0.0;
        double grid = 0.0;

        /** Clear the destination range before placing the clips there. */
        bool overwrite = false;
    };

    class Observer : public IObserver
    {
    public:
        virtual void onClipAttached (Track&, unsigned int /*clipUid*/) {}
        virtual void onClipDetached (Track&, unsigned int /*clipUid*/) {}
        virtual void onClipMoved (Track&, unsigned int /*clipUid*/) {}
        virtual void onClipResized (Track&, unsigned int /*clipUid*/) {}

        /** The clip's content or content offset changed. */
        virtual void onClipChanged (Track&, unsigned int /*clipUid*/) {}

        virtual void onClipContentOffsetChanged (Track&, unsigned int /*clipUid*/) {}

        virtual void onTrackPropertyChanged (Track&, const std::string& /*key*/, const std::any& /*value*/,
                                             const std::optional<std::any>& /*previousValue*/)
        {
        }
    };

    /** Writes "isMaster", "name" and "detached" with the given context. */
    Track (unsigned int uid, Arrangement& arrangement, UndoManager* undoManager, const TrackOptions& options,
           const ActionContext& ctx);

    /** Leaves every clip it still observes, so a clip that outlives the track never calls it. */
    ~Track() override;

    unsigned int getUid() const noexcept { return getId(); }
    Arrangement& getArrangement() const noexcept { return arrangement; }

    Properties& getProperties() noexcept { return properties; }
    const Properties& getProperties() const noexcept { return properties; }

    bool isMaster() const;
    bool isDetached() const;
    std::string getName() const;

    //==============================================================================
    // Placement edits

    void attachClip (unsigned int clipUid, double start, double length, const ActionContext& ctx);
    void attachClip (unsigned int clipUid, const ClipSpan& span, const ActionContext& ctx);
    void detachClip (unsigned int clipUid, const ActionContext& ctx);

    /** Only for an attached clip. */
    void setClipStart (unsigned int clipUid, double start, const ActionContext& ctx);

    /** Only for an attached clip; a length of 0 or less detaches it. */
    void setClipLength (unsigned int clipUid, double length, const ActionContext& ctx);

    /** Moves the clip's left edge to newStart and keeps its end. A detached sequence keeps its notes
        where they sounded by moving the content offset along; any other keeps offset 0.
    */
    void setClipContentOffset (unsigned int clipUid, double newStart, const ActionContext& ctx);

    //==============================================================================
    // Primitive state changes, run by the undo actions

    /** What placing a clip gave its note sequence: the chain before and after, the transforms
        made for it (its master transform and the modifiers of the track's role), and the detach a
        detached track made. The undo step that placed the clip keeps it, so that undo takes those
        transforms out of the project and gives the sequence back as it was, and redo gives the
        same ones back instead of making new ones.
    */
    struct Equipment
    {
        std::list<std::shared_ptr<Transform>> chainBefore, chainAfter;
        std::vector<std::shared_ptr<Transform>> made;
        std::shared_ptr<NoteSequenceDetachAction> detaching;
        bool recorded = false;
    };

    /** Places the clip and equips its note sequence. With a recorded equipment the sequence takes
        back the chain and transforms it had; with one not yet recorded, the equipping is recorded in it.
    */
    void addClip (const ActionContext& ctx, unsigned int clipUid, double start, double length, double contentOffset,
                  Equipment* equipment = nullptr);

    /** Takes the clip off and deletes its master transforms. With a recorded equipment every
        transform made by the placing leaves the project and the sequence has its former chain again.
    */
    void removeClip (const ActionContext& ctx, unsigned int clipUid, Equipment* equipment = nullptr);
    void moveClip (const ActionContext& ctx, unsigned int clipUid, double start);
    void resizeClip (const ActionContext& ctx, unsigned int clipUid, double length);

    /** Stores max(offset, 0); a negative offset moves a detached sequence's notes later instead.
        Returns how far the notes were moved.
    */
    double setContentOffset (const ActionContext& ctx, unsigned int clipUid, double offset);

    //==============================================================================
    // Queries

    bool hasClip (unsigned int clipUid) const;
    double getClipStart (unsigned int clipUid) const;
    double getClipLength (unsigned int clipUid) const;
    double getClipContentOffset (unsigned int clipUid) const;

    /** The placement of an attached clip, or empty. */
    std::optional<ClipMeta> getClipMeta (unsigned int clipUid) const;

    /** Attached uids ascending by start; equal starts in ascending uid order. */
    std::vector<unsigned int> getClipUids() const;

    /** The attached clips sharing more than an edge with [start, end), in getClipUids order; a clip
        of negative length spans nothing.
    */
    std::vector<unsigned int> getClipUidsOverlapping (double start, double end) const;

    /** The clip before or after this attached one in getClipUids order, or 0. */
    unsigned int getClipUidBefore (unsigned int clipUid) const;
    unsigned int getClipUidAfter (unsigned int clipUid) const;

    /** The clip with start <= time < start + length; when clips overlap there, the lowest uid. 0 when none. */
    unsigned int getClipUidAtTime (double time) const;

    /** Clips that overlap [start, start + length) by more than an edge, bounds snapped to grid
        unless grid is 0; ascending by start.
    */
    std::vector<unsigned int> getClipUidsInInterval (double start, double length, double grid) const;

    /** The latest clip end, never below 0. */
    double getContentEnd() const;

    /** Renders the lane's unmuted clips with times relative to start; length -1 means to the end. */
    void addToMidiSequence (juce::MidiMessageSequence& sequence, float velocity, double start, double length) const;

    //==============================================================================
    // Interval edits: compositions of the placement edits and of the arrangement's clip copies and
    // deletions. Each one opens a transaction named after itself, which joins a scope already open.
    // The grid is the snapping step used to find the clips of an interval (0: none).

    /** Splits the first clip that holds time strictly inside; returns the new right-hand clip, or 0.
        A detached sequence's right part keeps playing where it was; any other starts at offset 0.
    */
    unsigned int splitClipAt (double time, const ActionContext& ctx);

    /** Splits at both edges, then returns the clips of the interval. */
    std::vector<unsigned int> splitAndGetClipUidsInInterval (double start, double length, double grid,
                                                             const ActionContext& ctx);

    /** Deletes the clips of the interval except those kept; clips across an edge are split first and
        keep their outside parts.
    */
    void clearInterval (double start, double length, const std::vector<unsigned int>& keep, double grid,
                        const ActionContext& ctx);

    /** Copies of the clips of the interval, on no track, cut to the interval. */
    std::vector<ClipPlacement> copyClipsInInterval (double start, double length, double grid, const ActionContext& ctx);

    /** Clears [time, time + length) and places the clips there; returns the uids placed, in order. */
    std::vector<unsigned int> overwriteWithClips (const std::vector<ClipPlacement>& placements, double time,
                                                  double length, double grid, const ActionContext& ctx);

    /** Copies the clips of [start, start + length) over [targetTime, targetTime + length). */
    std::vector<unsigned int> copyClipsInIntervalsAtTime (double start, double length, double targetTime, double grid,
                                                          const ActionContext& ctx);

    /** Pushes every clip from time on later and places the clips in the room made: at their distances
        from the earliest one, or back to back.
    */
    void insertClipsAt (const std::unordered_map<unsigned int, ClipSpan>& clipsToInsert, double time,
                        bool keepRelativePositions, const ActionContext& ctx);

    /** Moves the clips of the interval by delta, and with them every clip they would run into; a clip
        across start is split there first.
    */
    void shiftClips (double start, double length, double delta, double grid, const ActionContext& ctx);

    /** Moves every clip from time on later by amount. */
    void shiftClipsFrom (double time, double amount, const ActionContext& ctx);

    /** Moves the clips of the source range to the destination, cut at the source's edges. */
    void moveClipsInInterval (const IntervalMove& move, const ActionContext& ctx);

    /** Takes the clips off and places them at the destination; a clip reaching before 0 loses its
        head there, and one lying wholly before 0 stays off the track.
    */
    void placeMovedClips (const std::vector<ClipPlacement>& placements, const IntervalMove& move,
                          const ActionContext& ctx);

    /** Deletes a clip of this track and places another where it was. */
    void replaceClip (unsigned int oldClipUid, unsigned int newClipUid, const ActionContext& ctx);

    //==============================================================================
    /** Watches clips of this lane by uid and by span, instead of hearing of every change; replaces
        the watcher's former watch. The watcher is told before the observers.
    */
    void watch (ClipWatches::Watcher& watcher, const ClipWatches::Watch& watch);
    void stopWatching (ClipWatches::Watcher& watcher);

    //==============================================================================
    /** The stored template document for the transforms of clips created on this track, if any. */
    const std::optional<SerializedData>& getDefaultTransformFactoryDocument() const noexcept
    {
        return defaultTransformFactoryDocument;
    }

    void setDefaultTransformFactoryDocument (std::optional<SerializedData> document)
    {
        defaultTransformFactoryDocument = std::move (document);
    }

    //==============================================================================
    void onClipContentChanged (Clip& clip) override;

    void onPropertyChanged (const Properties& source, const std::string& key, const std::any& value,
                            const std::optional<std::any>& previousValue) override;

    SerializedData serialize() const override;

    /** Reads the placements of the clips the arrangement holds at this moment; clips are observed and
        announced in the returned link step.
    */
    std::function<void()> deserialize (const SerializedData& data) override;

private:
    void equipNoteSequence (const ActionContext& ctx, Clip& clip);
    void restoreEquipment (const ActionContext& ctx, NoteSequence& sequence, const Equipment& equipment);
    void removeEquipment (const ActionContext& ctx, NoteSequence& sequence, const Equipment& equipment);
    void observeClip (const std::shared_ptr<Clip>& clip);
    void stopObservingClip (unsigned int clipUid);
    void stopObservingAllClips();

    void indexClip (unsigned int clipUid, const ClipMeta& meta);
    void unindexClip (unsigned int clipUid, const ClipMeta& meta);
    void rebuildIndex();
    void notifyWatchers (unsigned int clipUid, ClipWatches::Change change);

    Arrangement& arrangement;
    Properties properties;
    std::unique_ptr<ScopedObserver<Track, Properties>> propertiesObserver;
    std::optional<SerializedData> defaultTransformFactoryDocument;

    // Ordered by uid so that "the first clip" of a query is the same from run to run.
    std::map<unsigned int, ClipMeta> clipMeta;

    // The placements again, ordered by start then uid, and their lengths, so that the clips over a
    // span are found from the first that can reach it instead of by a walk over the lane; their ends
    // give the lane's end.
    std::set<std::pair<double, unsigned int>> clipsByStart;
    std::multiset<double> clipLengths;
    std::multiset<double> clipEnds;

    ClipWatches watches;

    // The clips this track is registered on, one registration each; kept apart from clipMeta
    // because a track being read holds placements before it observes their clips.
    std::map<unsigned int, std::weak_ptr<Clip>> observedClips;

    bool notifying = false;
};

} // namespace Quorel::Core::Sequencer
