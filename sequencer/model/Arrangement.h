#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/UidOwner.h"
#include "sequencer/document/Serializable.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Scene.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/Undoable.h"

#include <any>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Chord;
}

namespace Quorel::Core::Sequencer
{
class Project;
class UndoManager;

/** What an arrangement is created with (Project::ArrangementOptions). */
struct ArrangementOptions
{
    std::string name;

    /** Stable identity such as "arrange" or "analyse", by which fixed arrangements are found again. */
    std::string identifier;

    /** False: left out of the saved project; transforms created for its clips are not saved either. */
    bool serialize = true;

    /** Whether the project's global transforms are attached to the master track's clips. */
    bool applyMotionGlobalTransform = true;
};

/** One timeline of the sequencer: an ordered list of tracks, the pool of clips they place, and
    named scenes across all tracks.

    The project owns every arrangement. The arrangement owns its clips, tracks and scenes and hands
    out their uids from three counters that only grow. Every edit is an undoable action under an
    "Arrangement::..." transaction name. It belongs to the message thread: debug builds assert it
    at every edit and at reading.
*/
class Arrangement : public Serializable,
                    public ISubject,
                    public Properties::Observer,
                    public Clip::Observer,
                    private Utilities::NonCopyable,
                    public UidOwner<unsigned int>,
                    public Undoable
{
public:
    using ClipOptions = Sequencer::ClipOptions;
    using TrackOptions = Sequencer::TrackOptions;
    using TrackList = std::list<std::shared_ptr<Track>>;
    using ClipMap = std::map<unsigned int, std::shared_ptr<Clip>>;
    using SceneMap = std::map<unsigned int, std::shared_ptr<Scene>>;

    class Observer : public IObserver
    {
    public:
        virtual void onClipAdded (Arrangement&, unsigned int /*clipUid*/) {}
        virtual void onClipRemoved (Arrangement&, std::shared_ptr<Clip>) {}
        virtual void onTrackAdded (Arrangement&, unsigned int /*trackUid*/) {}
        virtual void onTrackDeleted (Arrangement&, std::shared_ptr<Track>) {}
        virtual void onTrackReordered (Arrangement&, unsigned int /*trackUid*/) {}

        // Two slots the arrangement itself never sends.
        virtual void onArrangementChanged (Arrangement&) {}
        virtual void onArrangementObjectReleased (Arrangement&, std::shared_ptr<void>) {}

        virtual void onSceneAdded (Arrangement&, unsigned int /*sceneUid*/) {}
        virtual void onSceneRemoved (Arrangement&, unsigned int /*sceneUid*/) {}

        /** A scene moved, was resized or renamed. */
        virtual void onSceneChanged (Arrangement&, unsigned int /*sceneUid*/) {}

        virtual void onBoundSceneChanged (Arrangement&, unsigned int /*sceneUid*/) {}

        /** Any property of the arrangement changed, the bound scene among them; undo and redo too. */
        virtual void onArrangementPropertyChanged (Arrangement&, const std::string& /*key*/) {}

        /** Sent once the arrangement's link step has run. */
        virtual void onArrangementDeserialized (Arrangement&) {}
    };

    /** Writes the options and the scene keys unrecorded and unannounced. */
    Arrangement (Project& project, unsigned int uid, UndoManager& undoManager, const ArrangementOptions& options);

    /** Leaves every clip it is registered on. */
    ~Arrangement() override;

    unsigned int getUid() const noexcept { return getId(); }
    Project& getProject() const noexcept { return project; }

    Properties& getProperties() noexcept { return properties; }
    const Properties& getProperties() const noexcept { return properties; }

    //==============================================================================
    // Queries

    std::shared_ptr<Clip> getClip (unsigned int clipUid) const;
    const ClipMap& getClips() const noexcept { return clips; }

    /** The first listed track with that uid, or empty. */
    std::shared_ptr<Track> getTrack (unsigned int trackUid) const;
    const TrackList& getTracks() const noexcept { return tracks; }

    /** The first track whose "isMaster" is true, or empty. */
    std::shared_ptr<Track> getMasterTrack() const;
    TrackList getNonMasterTracks() const;

    /** The first listed track that holds the clip; 0 when none. */
    unsigned int getTrackUidOfClip (unsigned int clipUid) const;

    /** The uid of the track listed before it; 0 when it is first or not listed. */
    unsigned int getPreviousTrackUid (unsigned int trackUid) const;

    /** The tracks from whichever comes first through the other, both included. */
    std::vector<std::shared_ptr<Track>> getTracksBetween (unsigned int uidA, unsigned int uidB) const;

    std::shared_ptr<Scene> getScene (unsigned int sceneUid) const;
    const SceneMap& getScenes() const noexcept { return scenes; }
    double getSceneStart (unsigned int sceneUid) const;

    /** The scene named by "boundScene" when it exists; a value of another type counts as none. */
    std::shared_ptr<Scene> getBoundScene() const;

    std::string getIdentifier() const;
    std::string getName() const;
    bool shouldSerialize() const;
    bool shouldApplyGlobalMotionTransform() const;

    unsigned int getNextClipUid() const noexcept { return nextClipUid; }
    unsigned int getNextTrackUid() const noexcept { return nextTrackUid; }
    unsigned int getNextSceneUid() const noexcept { return nextSceneUid; }

    /** Hands out the next clip or track uid for an object made elsewhere (live sync's uid mapping). */
    unsigned int takeNextClipUid() noexcept { return nextClipUid++; }
    unsigned int takeNextTrackUid() noexcept { return nextTrackUid++; }

    /** True when every transform attached to the clip's sequence exists and none is a master
        transform; false for a clip without a note sequence.
    */
    bool hasNoMasterTransform (unsigned int trackUid, unsigned int clipUid) const;

    /** Re-applies the transforms of every note-sequence clip and updates its chord, silently: the
        master track's clips first, since the other clips take their chords from them.
    */
    void refreshClips();

    //==============================================================================
    // Track and clip operations

    /** Returns the new uid, or 0 for a second master track (nothing is recorded then). */
    unsigned int createTrackAfter (const TrackOptions& options, unsigned int afterUid, const ActionContext& ctx);
    unsigned int createTrackAtBegin (const TrackOptions& options, const ActionContext& ctx);

    /** Appends. */
    unsigned int createTrack (const TrackOptions& options, const ActionContext& ctx);

    /** Deletes the track's clips, then the track, as one undo step. */
    void deleteTrack (unsigned int trackUid, const ActionContext& ctx);

    /** Moves a non-master track of this arrangement after another (to the end for an unknown uid). */
    void reorderTrack (const std::shared_ptr<Track>& track, unsigned int afterUid, const ActionContext& ctx);

    /** Creates a clip on no track and returns its uid. */
    unsigned int createClip (const ClipOptions& clipOptions, const NoteSequence::Options& sequenceOptions,
                             const ActionContext& ctx);

    unsigned int createNoteSequenceClip (const std::string& name, bool isChord, const ActionContext& ctx);

    /** A chord clip named after the chord, holding its notes. */
    unsigned int createChordClip (const std::shared_ptr<MusicTheory::Chord>& chord, const ActionContext& ctx);

    /** A new clip with the source's content, mute state and own transforms (not its global or master
        ones, which the copy gets again when placed). 0 for a clip without a note sequence.
    */
    unsigned int copyClip (const std::shared_ptr<Clip>& clip, const ActionContext& ctx);

    /** Detaches the clip from every track, releases its transforms and removes it, as one undo step. */
    void deleteClip (unsigned int clipUid, const ActionContext& ctx);

    /** Deletes the clips no track holds and the clipboard does not keep, then the scenes left empty. */
    void cleanupUnusedClips (const ActionContext& ctx);

    void setShouldApplyGlobalMotionTransform (bool shouldApply);

    //==============================================================================
    // Scenes

    // Operations that place a scene first clear its target range of other scenes; createScene and the
    // setters do not check. Operations of several steps are one undo step named after themselves, or
    // join a scope already open. A uid without scene does nothing.

    unsigned int createScene (double start, double length, const juce::String& name, const ActionContext& ctx);

    /** Creates a scene over a range cleared of other scenes (their clips stay). An empty name gives
        "Scene <n>" from "nextSceneNumber", whose increment is not recorded and outlives an undo.
    */
    unsigned int createSceneAt (double start, double length, const juce::String& name, const ActionContext& ctx);

    /** Removes the scenes of the range except those kept, splitting those across its edges first; with
        content, the tracks' clips of each removed scene go too.
    */
    void clearScenesInInterval (double start, double length, bool withContent, const std::vector<unsigned int>& keep,
                                double snap, const ActionContext& ctx);

    /** Cuts the scene holding time strictly inside in two; the back part is a new scene of the same name,
        whose uid is returned (0 when nothing was split).
    */
    unsigned int splitSceneAt (double time, const std::vector<unsigned int>& keep, const ActionContext& ctx);

    /** Scenes overlapping the range by more than an edge, bounds snapped to snap unless it is 0; sorted
        by start.
    */
    std::vector<unsigned int> getScenesInInterval (double start, double length, double snap) const;

    /** With content, the tracks' clips of the scene's range are deleted too (clips across its edges
        keep their outside parts).
    */
    void deleteScene (unsigned int sceneUid, bool withContent, const ActionContext& ctx);

    void setSceneStart (unsigned int sceneUid, double start, const ActionContext& ctx);
    void setSceneLength (unsigned int sceneUid, double length, const ActionContext& ctx);
    void setSceneName (unsigned int sceneUid, const juce::String& name, const ActionContext& ctx);

    /** Moves the scene and every track's clips of its range to a new start, over what lay there. */
    void moveSceneAndContent (unsigned int sceneUid, double start, const ActionContext& ctx);

    /** Copies the scene and its clips to targetStart, or right after the scene; a source overlapped by
        the copy is trimmed. Returns the copy's uid, or 0.
    */
    unsigned int duplicateScene (unsigned int sceneUid, std::optional<double> targetStart, const ActionContext& ctx);

    /** Inserts a copy of the scene and its clips at time, pushing later scenes and clips back by its
        length. Returns the copy's uid, or 0.
    */
    unsigned int insertScene (unsigned int sceneUid, double time, const ActionContext& ctx);

    /** A new scene with the document's length, a copy name of name, and the given start. */
    unsigned int addSceneCopy (const SerializedData& sceneDocument, const juce::String& name, double start,
                               const ActionContext& ctx);

    /** "Verse" gives "Verse Copy 1", "Verse Copy 1" gives "Verse Copy 2"; names taken are skipped. */
    juce::String makeSceneCopyName (const juce::String& name) const;

    /** Sets "boundScene" to the uid when that scene exists, else to 0. */
    void setBoundScene (unsigned int sceneUid, const ActionContext& ctx);

    /** Deletes, as one undo step, the scenes whose range holds no master-track clip. */
    void cleanupEmptyScenes (const ActionContext& ctx);

    /** The scene holding the clip's start, when the clip does not run past the scene's end. */
    std::optional<unsigned int> getSceneUidOfClip (unsigned int clipUid) const;

    //==============================================================================
    // Primitive state changes, run by the undo actions and the document reader

    void addClip (const ActionContext& ctx, const std::shared_ptr<Clip>& clip);
    void removeClip (const ActionContext& ctx, const std::shared_ptr<Clip>& clip);
    void addTrackAfter (const ActionContext& ctx, unsigned int afterUid, const std::shared_ptr<Track>& track);
    void addTrackToBegin (const ActionContext& ctx, const std::shared_ptr<Track>& track);
    void removeTrack (const ActionContext& ctx, const std::shared_ptr<Track>& track);
    void addScene (const ActionContext& ctx, const std::shared_ptr<Scene>& scene);
    void removeScene (const ActionContext& ctx, const std::shared_ptr<Scene>& scene);
    void moveScene (const ActionContext& ctx, unsigned int sceneUid, double start);
    void resizeScene (const ActionContext& ctx, unsigned int sceneUid, double length);
    void renameScene (const ActionContext& ctx, unsigned int sceneUid, const juce::String& name);

    /** Told by a track of this arrangement whenever it begins or ends placing a clip, listed or not. */
    void trackPlacementChanged (const Track& track, unsigned int clipUid, bool placed);

    //==============================================================================
    void onPropertyChanged (const Properties& source, const std::string& key, const std::any& value,
                            const std::optional<std::any>& previousValue) override;

    SerializedData serialize() const override;

    /** Replaces clips, tracks and scenes. Clips are read before tracks, since a track keeps only the
        placements of clips that exist while it reads; counters are raised past every uid read.
    */
    std::function<void()> deserialize (const SerializedData& data) override;

    /** Writes "clips" with the documents of these clips in this order; uids without a clip are
        skipped, since the list may have been built from another state of the arrangement.
    */
    void serializeClips (SerializedData& data, const std::vector<unsigned int>& clipUids) const;
    void serializeScenes (SerializedData& data) const;

    /** Reads and adds the clips of "clips" without notifying; with attachGlobals the returned step
        also attaches the project's global transforms to their sequences.
    */
    std::function<void()> deserializeClips (const SerializedData& data, bool attachGlobals);
    std::function<void()> deserializeTracks (const SerializedData& data);
    std::function<void()> deserializeScenes (const SerializedData& data);

private:
    unsigned int createTrackWith (const TrackOptions& options, unsigned int afterUid, bool atBegin,
                                  const ActionContext& ctx);
    void copyTransforms (NoteSequence& source, NoteSequence& target, const ActionContext& ctx);
    void registerOnClip (const std::shared_ptr<Clip>& clip);
    void unregisterFromClip (Clip& clip);
    void unregisterFromAllClips();
    void releaseClips();
    void clearTracks();
    void indexTrackUid (unsigned int trackUid);

    Project& project;
    Properties properties;
    std::unique_ptr<ScopedObserver<Arrangement, Properties>> propertiesObserver;

    // Every registration on a clip's observer list, counted, so that removing a clip ends all of them
    // even when it was added twice (a copy is announced twice).
    struct ClipRegistration
    {
        std::weak_ptr<Clip> clip;
        int count = 0;
    };
    std::unordered_map<const Clip*, ClipRegistration> clipRegistrations;

    ClipMap clips;
    unsigned int nextClipUid = 1;
    unsigned int nextTrackUid = 1;
    TrackList tracks;

    // The first listed track of each uid, and the uids of the tracks placing each clip (mostly one),
    // so that a track and a clip's track are found by a lookup instead of a walk over the tracks.
    // An entry of a track no longer listed or no longer placing the clip is skipped when read.
    std::unordered_map<unsigned int, std::shared_ptr<Track>> tracksByUid;
    std::unordered_map<unsigned int, std::vector<unsigned int>> placingTrackUids;

    unsigned int nextSceneUid = 1;
    SceneMap scenes;
};

} // namespace Quorel::Core::Sequencer
