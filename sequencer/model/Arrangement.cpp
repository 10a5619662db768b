/*
 * Holds one arrangement of a project: its pool of clips, its ordered tracks and its scenes, with
 * undoable edits on them and saving and loading. A recorded edit builds an action object and hands
 * it to performAction, while primitives such as addClip, addTrackAfter and moveScene change the
 * containers directly and notify observers. Compound edits open a ScopedTransaction and are built
 * from smaller edits. Indexes by track uid and by clip uid sit beside the track list and must
 * follow it. Loading has two phases: deserialize builds the objects, and the function it returns
 * then links them.
 */
#include "sequencer/model/Arrangement.h"

#include "sequencer/document/LinkSteps.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/TimelineMath.h"
#include "sequencer/model/actions/ArrangementAddClipAction.h"
#include "sequencer/model/actions/ArrangementAddSceneAction.h"
#include "sequencer/model/actions/ArrangementAddTrackAction.h"
#include "sequencer/model/actions/ArrangementAddTrackAtBeginAction.h"
#include "sequencer/model/actions/ArrangementMoveSceneAction.h"
#include "sequencer/model/actions/ArrangementRemoveClipAction.h"
#include "sequencer/model/actions/ArrangementRemoveSceneAction.h"
#include "sequencer/model/actions/ArrangementRemoveTrackAction.h"
#include "sequencer/model/actions/ArrangementRenameSceneAction.h"
#include "sequencer/model/actions/ArrangementReorderTrackAction.h"
#include "sequencer/model/actions/ArrangementResizeSceneAction.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/core/Chord.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Sequencer
{

namespace
{
// Takes the context by value, so the caller's own stays as it was. Compound edits pass the result
// to their follow-up steps, which then belong to the step already begun instead of starting
// another; whether they are recorded at all is left as the caller chose.
ActionContext withoutNewTransaction (ActionContext ctx) noexcept
{
    ctx.newTransaction = false;
    return ctx;
}

/** The caller's context with notification and update on, for the front half of a split scene: it is
    recorded exactly when the back half is.
*/
ActionContext announced (ActionContext ctx) noexcept
{
    ctx.notify = true;
    ctx.update = true;
    return ctx;
}

// The default context, for edits whose signature gives the caller no context to pass.
constexpr ActionContext everything() noexcept { return {}; }

// The cast goes through Clip::Observer to pick one particular IObserver base. Adding and removing
// must both use this function, because removeObserver has to be given the same pointer that
// addObserver got.
IObserver* asClipObserver (Arrangement& arrangement) noexcept
{
    return static_cast<IObserver*> (static_cast<Clip::Observer*> (&arrangement));
}

using LinkSteps::keepingAlive;
using LinkSteps::runInOrder;

constexpr auto masterTransformTypeName = "masterTransform";

/** The listed tracks that hold the clip, in list order, from the uids of the tracks placing it. */
Arrangement::TrackList
tracksPlacing (const Arrangement& arrangement,
               const std::unordered_map<unsigned int, std::vector<unsigned int>>& placingTrackUids,
               unsigned int clipUid)
{
    Arrangement::TrackList result;
    const auto placing = placingTrackUids.find (clipUid);

    // A clip on no track has no entry, since trackPlacementChanged drops an entry once its list is
    // empty.
    if (placing == placingTrackUids.end())
        return result;

    const auto& placingUids = placing->second;

    // Mostly one track, found by its uid. Several, or an entry the lookup cannot confirm, take the
    // walk: it keeps the list's order and finds a track listed after another of the same uid.
    if (placingUids.size() == 1)
        if (auto track = arrangement.getTrack (placingUids.front()); track != nullptr && track->hasClip (clipUid))
        {
            result.push_back (std::move (track));
            return result;
        }

    for (const auto& track : arrangement.getTracks())
        if (track->hasClip (clipUid))
            result.push_back (track);

    return result;
}

} // namespace

//==============================================================================
Arrangement::Arrangement (Project& owner, unsigned int uid, UndoManager& undoManager,
                          const ArrangementOptions& options) :
    UidOwner<unsigned int> (uid),
    Undoable (&undoManager), project (owner), properties (&undoManager),
    propertiesObserver (std::make_unique<ScopedObserver<Arrangement, Properties>> (this, &properties))
{
    // The starting values are part of construction, so they are set with a context that records
    // nothing. Scene numbering starts at 1, and a bound scene of 0 stands for none.
    const auto quiet = ActionContext::allClear();
    properties.set (ModelKeys::name, options.name, quiet);
    properties.set (ModelKeys::identifier, options.identifier, quiet);
    properties.set (ModelKeys::serialize, options.serialize, quiet);
    properties.set (ModelKeys::applyMotionGlobalTransform, options.applyMotionGlobalTransform, quiet);
    properties.set (ModelKeys::nextSceneNumber, 1, quiet);
    properties.set (ModelKeys::boundScene, 0u, quiet);
}

// Observers go first: a clip that is still held elsewhere, for instance by the undo history,
// outlives the pool and must not keep a pointer to this arrangement. The tracks are then dropped
// before the clips they place.
Arrangement::~Arrangement()
{
    unregisterFromAllClips();
    scenes.clear();
    clearTracks();
    releaseClips();
}

// The uid index holds owning pointers too, so clearing the list alone would keep the tracks alive.
// With both indexes emptied first, a lookup made while a track is being destroyed finds nothing.
void Arrangement::clearTracks()
{
    tracksByUid.clear();
    placingTrackUids.clear();
    tracks.clear();
}

void Arrangement::releaseClips()
{
    // In creation order: each sequence then leaves the project's observer list from its front, where
    // a clip destroyed last-created-first would have to search the whole list.
    while (!clips.empty())
        clips.erase (clips.begin());
}

//==============================================================================
std::shared_ptr<Clip> Arrangement::getClip (unsigned int clipUid) const
{
    auto it = clips.find (clipUid);
    return it != clips.end() ? it->second : nullptr;
}

// Uses the index instead of walking the list, but asks the track for its uid again, so an entry
// whose key no longer matches its track counts as not found.
std::shared_ptr<Track> Arrangement::getTrack (unsigned int trackUid) const
{
    if (const auto found = tracksByUid.find (trackUid); found != tracksByUid.end())
        if (found->second->getUid() == trackUid)
            return found->second;

    return {};
}

// Null when there is no master track. createTrackWith refuses to make a second one, and should
// several be listed, the first wins.
std::shared_ptr<Track> Arrangement::getMasterTrack() const
{
    for (const auto& track : tracks)
        if (track->isMaster())
            return track;

    return {};
}

Arrangement::TrackList Arrangement::getNonMasterTracks() const
{
    TrackList result;

    for (const auto& track : tracks)
        if (!track->isMaster())
            result.push_back (track);

    return result;
}

// Gives 0 for a clip on no track. The index answers the usual case, and the list is walked only
// when the index is ambiguous or cannot be confirmed. With index entries 3 and 5, both holding the
// clip, found becomes 3, then 5 sets unsure, and the walk returns whichever of the two is listed
// first.
unsigned int Arrangement::getTrackUidOfClip (unsigned int clipUid) const
{
    const auto placing = placingTrackUids.find (clipUid);

    if (placing == placingTrackUids.end())
        return 0;

    unsigned int found = 0;
    auto unsure = false;

    for (const auto trackUid : placing->second)
    {
        const auto track = getTrack (trackUid);

        // The index names a track that is not listed or does not hold the clip, so its answer
        // cannot be relied on alone.
        if (track == nullptr || !track->hasClip (clipUid))
            unsure = true;
        else if (found == 0)
            found = trackUid;
        else if (found != trackUid)
            unsure = true;
    }

    // Several listed tracks place it, or a track is not the first listed of its uid: which one comes
    // first takes the walk.
    if (unsure)
        for (const auto& track : tracks)
            if (track->hasClip (clipUid))
                return track->getUid();

    // When the walk ran without a match this is still 0, because a confirmed track is in the list
    // and the walk would have met it.
    return found;
}

// Gives 0 both for the first track and for a uid that is not listed, so a caller who must tell
// them apart has to check for the track first, as reorderTrack does.
unsigned int Arrangement::getPreviousTrackUid (unsigned int trackUid) const
{
    unsigned int previous = 0;

    for (const auto& track : tracks)
    {
        if (track->getUid() == trackUid)
            return previous;

        previous = track->getUid();
    }

    return 0;
}

// Both ends are included and may be given in either order; the result follows the track list. With
// tracks 4, 7, 9, 2, the ends 9 and 4 give 4, 7, 9.
std::vector<std::shared_ptr<Track>> Arrangement::getTracksBetween (unsigned int uidA, unsigned int uidB) const
{
    std::vector<std::shared_ptr<Track>> result;

    // With equal uids the loop below would meet one end only and return nothing, so a single track
    // is handled here.
    if (uidA == uidB)
    {
        if (auto track = getTrack (uidA))
            result.push_back (std::move (track));

        return result;
    }

    auto inside = false;

    for (const auto& track : tracks)
    {
        const auto isEnd = track->getUid() == uidA || track->getUid() == uidB;

        if (isEnd || inside)
            result.push_back (track);

        if (isEnd)
        {
            if (inside)
                return result;

            inside = true;
        }
    }

    // Reached when fewer than two ends were met. What was gathered so far is dropped, so a missing
    // end gives an empty list and not everything up to the last track.
    return {};
}

std::shared_ptr<Scene> Arrangement::getScene (unsigned int sceneUid) const
{
    auto it = scenes.find (sceneUid);
    return it != scenes.end() ? it->second : nullptr;
}

// Returns 0.0 for an unknown scene as well, which looks the same as a scene that starts at 0.
double Arrangement::getSceneStart (unsigned int sceneUid) const
{
    const auto scene = getScene (sceneUid);
    return scene != nullptr ? scene->start : 0.0;
}

// The property stores a uid and not a pointer, and it is looked up at each call. A bound scene
// that has since been deleted therefore gives null.
std::shared_ptr<Scene> Arrangement::getBoundScene() const
{
    const auto sceneUid = properties.get<unsigned int> (ModelKeys::boundScene, 0u);
    return sceneUid != 0 ? getScene (sceneUid) : nullptr;
}

std::string Arrangement::getIdentifier() const { return properties.get<std::string> (ModelKeys::identifier, {}); }

std::string Arrangement::getName() const { return properties.get<std::string> (ModelKeys::name, {}); }

// A missing property counts as true here, and likewise for the global motion transform below.
bool Arrangement::shouldSerialize() const { return properties.get<bool> (ModelKeys::serialize, true); }

bool Arrangement::shouldApplyGlobalMotionTransform() const
{
    return properties.get<bool> (ModelKeys::applyMotionGlobalTransform, true);
}

// True only if each attached transform could be found and none is of the master type; a sequence
// without transforms passes. An unknown clip, a clip without a note sequence or a transform the
// project cannot find gives false. The first argument is ignored.
bool Arrangement::hasNoMasterTransform (unsigned int, unsigned int clipUid) const
{
    const auto clip = getClip (clipUid);
    const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

    if (sequence == nullptr)
        return false;

    for (auto transformUid : sequence->getAttachedTransformUids())
    {
        const auto transform = project.getTransform (transformUid).lock();

        if (transform == nullptr || transform->getTypeName() == masterTransformTypeName)
            return false;
    }

    return true;
}

// Handles the clips of the master track first and the rest of the pool after them, skipping those
// the master track already covered. Without a master track the whole pool goes through the second
// loop.
void Arrangement::refreshClips()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto master = getMasterTrack();
    const auto refresh = [] (Clip& clip)
    {
        if (auto* sequence = clip.getNoteSequence())
        {
            sequence->reapplyTransforms();
            sequence->updateChord();
        }
    };

    if (master != nullptr)
        for (auto clipUid : master->getClipUids())
            if (const auto clip = getClip (clipUid))
                refresh (*clip);

    // Walks a copy of the pool, so a refresh that adds or removes clips cannot invalidate the
    // loop, and the copied pointers keep each clip alive until its turn.
    for (const auto& entry : ClipMap (clips))
        if (master == nullptr || !master->hasClip (entry.first))
            refresh (*entry.second);
}

//==============================================================================
unsigned int Arrangement::createTrackWith (const TrackOptions& options, unsigned int afterUid, bool atBegin,
                                           const ActionContext& ctx)
{
    // One master track per arrangement: a request for a second one returns 0 before a uid is used
    // up.
    if (options.isMaster && getMasterTrack() != nullptr)
        return 0;

    // The counter only moves forward here, so the uid of a deleted track is not handed out again
    // while undo may still bring that track back.
    const auto trackUid = nextTrackUid++;

    // The new track's own settings belong to its creation: undoing the creation takes the whole
    // track away, so recording them separately would only leave empty undo steps behind.
    auto construction = ctx;
    construction.undoable = false;
    construction.newTransaction = false;

    auto track = std::make_shared<Track> (trackUid, *this, getUndoManager(), options, construction);

    // The action takes over the track. Its uid was kept aside above, since the pointer is empty
    // after the move.
    if (atBegin)
        performAction (std::make_unique<ArrangementAddTrackAtBeginAction> (ctx, *this, std::move (track)),
                       "Arrangement::createTrackAtBegin");
    else
        performAction (std::make_unique<ArrangementAddTrackAction> (ctx, *this, std::move (track), afterUid),
                       "Arrangement::createTrackAfter");

    return trackUid;
}

unsigned int Arrangement::createTrackAfter (const TrackOptions& options, unsigned int afterUid,
                                            const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return createTrackWith (options, afterUid, false, ctx);
}

unsigned int Arrangement::createTrackAtBegin (const TrackOptions& options, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return createTrackWith (options, 0, true, ctx);
}

// Puts the track at the end: an afterUid of 0 names no track, and addTrackAfter then inserts
// behind the last one.
unsigned int Arrangement::createTrack (const TrackOptions& options, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return createTrackAfter (options, 0, ctx);
}

// Deletes the clips on the track before the track itself. They go through deleteClip, which takes
// a clip off every track that places it and out of the pool, so a clip shared with another track
// disappears there as well.
void Arrangement::deleteTrack (unsigned int trackUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::deleteTrack");

    const auto track = getTrack (trackUid);

    if (track == nullptr)
        return;

    // In uid order, as the pool lists them.
    auto placed = track->getClipUids();
    std::sort (placed.begin(), placed.end());

    // Runs over its own sorted list of uids, because deleteClip detaches clips from this same
    // track as it goes.
    for (const auto clipUid : placed)
        deleteClip (clipUid, ctx);

    performAction (std::make_unique<ArrangementRemoveTrackAction> (ctx, *this, track), "Arrangement::deleteTrack");
}

// Ignores a null track, the master track, and a track object that is not the one listed here under
// its uid, such as one already removed.
void Arrangement::reorderTrack (const std::shared_ptr<Track>& track, unsigned int afterUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (track == nullptr || track->isMaster() || getTrack (track->getUid()) != track)
        return;

    const auto trackUid = track->getUid();
    const auto previousUid = getPreviousTrackUid (trackUid);

    // Nothing to do if the track already stands there, so no undo step is made. With tracks 1, 2,
    // 3, moving 2 after 1 stops here, because previousUid is 1. For the first track previousUid is
    // 0, so an afterUid of 0 changes nothing for it.
    if (afterUid == previousUid || afterUid == trackUid)
        return;

    performAction (std::make_unique<ArrangementReorderTrackAction> (ctx, *this, track, afterUid),
                   "Arrangement::reorderTrack");

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, trackUid] (Arrangement::Observer* o)
                                                { o->onTrackReordered (*this, trackUid); });
}

//==============================================================================
unsigned int Arrangement::createClip (const ClipOptions& clipOptions, const NoteSequence::Options& sequenceOptions,
                                      const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto clipUid = nextClipUid++;

    // The clip gets its note sequence before the action adds it, so observers told of the new clip
    // can already reach its content.
    auto clip = std::make_shared<Clip> (clipUid, *this, getUndoManager(), clipOptions);
    clip->setNoteSequenceContent (getUndoManager(), sequenceOptions);

    performAction (std::make_unique<ArrangementAddClipAction> (ctx, *this, std::move (clip)),
                   "Arrangement::createClip");
    return clipUid;
}

unsigned int Arrangement::createNoteSequenceClip (const std::string& name, bool isChord, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return createClip ({Clip::noteSequenceContent, name}, {false, isChord}, ctx);
}

// Creates an empty chord clip named after the chord, then fills it from the chord. A null chord
// gives 0 and creates nothing.
unsigned int Arrangement::createChordClip (const std::shared_ptr<MusicTheory::Chord>& chord, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (chord == nullptr)
        return 0;

    const auto clipUid =
        createClip ({Clip::noteSequenceContent, chord->getName (false).toStdString()}, {false, true}, ctx);

    // Relies on performAction having put the clip into the pool by the time createClip returns.
    // Filling the sequence joins the creation's undo step.
    if (auto* sequence = getClip (clipUid)->getNoteSequence())
        sequence->setFromChord (*chord, withoutNewTransaction (ctx));

    return clipUid;
}

// Gives the target duplicates with uids of their own instead of attaching the source's transforms
// to it.
void Arrangement::copyTransforms (NoteSequence& source, NoteSequence& target, const ActionContext& ctx)
{
    // Copies the uid list first, so the loop does not depend on the source's list staying the same
    // while transforms are duplicated.
    const std::list<std::uint32_t> sourceUids (source.getAttachedTransformUids());

    for (auto transformUid : sourceUids)
    {
        const auto transform = project.getTransform (transformUid).lock();

        // Master and global transforms come back when the copy is placed on a track.
        if (transform == nullptr || transform->getTypeName() == masterTransformTypeName || transform->isGlobal())
            continue;

        // A uid of 0 means that no duplicate was made, so there is nothing to attach.
        if (const auto copyUid = transform->duplicate (shouldSerialize(), ctx); copyUid != 0)
            target.attachTransform (copyUid, ctx);
    }
}

// Creates an empty clip with the same name and flags, then fills it in steps that depend on the
// kind of sequence. The copy is in the pool but on no track; placing it is up to the caller.
// Returns 0 for a null clip or one without a note sequence.
unsigned int Arrangement::copyClip (const std::shared_ptr<Clip>& clip, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (clip == nullptr || clip->getContentType() != Clip::noteSequenceContent || clip->getNoteSequence() == nullptr)
        return 0;

    auto& source = *clip->getNoteSequence();
    const auto detached = source.isDetached();
    const auto chord = source.isChord();

    // This first step keeps the caller's context and so may begin a transaction of its own; the
    // steps after it use the inner context and join it.
    const auto copyUid = createClip ({Clip::noteSequenceContent, clip->getName()}, {detached, chord}, ctx);
    const auto copy = getClip (copyUid);
    auto& target = *copy->getNoteSequence();

    // The steps below belong to the copy's creation; the caller's context decides whether they are
    // recorded, so an unrecorded copy (the clipboard's) leaves nothing in the history.
    const auto inner = withoutNewTransaction (ctx);

    // A chord is copied by setting the chord first, which determines the notes, then the
    // transforms, and the velocities last. The velocity loop needs the target's notes to exist
    // already.
    if (chord)
    {
        if (const auto& value = source.getChord(); value.has_value() && *value != nullptr)
            target.setChord (**value, inner);
        else
        {
            // The source holds notes but no known chord, so the keys of its notes describe the
            // chord instead.
            std::vector<std::uint8_t> keys;

            for (const auto& note : source.getSortedNotes())
                keys.push_back (note->key);

            target.setChord (keys, inner);
        }

        copyTransforms (source, target, inner);

        const auto sourceNotes = source.getSortedNotes();
        const auto targetNotes = target.getSortedNotes();
        // Scales a velocity from the range 0 to 1 to the MIDI range: 0.8 gives 101.6, which rounds
        // to 102.
        const auto defaultVelocity = (std::uint8_t) std::lround (project.getDefaultVelocity() * 127.0f);

        // Pairs the notes by their place in sorted order. If the source has three notes and the
        // target four, the first three velocities carry over and the fourth note gets the
        // project's default.
        for (size_t i = 0; i < targetNotes.size(); ++i)
        {
            const auto velocity = i < sourceNotes.size() ? sourceNotes[i]->velocity : defaultVelocity;
            target.setVelocity ({targetNotes[i]}, velocity, inner);
        }
    }
    else
    {
        // A detached clip's notes are stored with its modifiers taken out, so the copy needs those
        // modifiers too to sound like the source.
        if (detached)
            target.copySelection (source.getSortedNotes(), inner);

        // For a sequence that is neither a chord nor detached, the transforms are the only content
        // copied here; its notes are not.
        copyTransforms (source, target, inner);
    }

    copy->getProperties().set (ModelKeys::clipMute, clip->isMuted(), inner);

    // Announces the copy again, now with its content in place.
    performAction (std::make_unique<ArrangementAddClipAction> (inner, *this, copy), "Arrangement::copyClip");
    return copyUid;
}

// Takes a clip out of use in a fixed order: off its tracks, then its transforms, then out of the
// pool. The tracks thus let go of it while its uid can still be looked up. An unknown uid does
// nothing.
void Arrangement::deleteClip (unsigned int clipUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::deleteClip");

    const auto clip = getClip (clipUid);

    if (clip == nullptr)
        return;

    // Loops over a separate list of tracks, since detaching may change the placement index that
    // the list was built from.
    for (const auto& track : tracksPlacing (*this, placingTrackUids, clipUid))
        track->detachClip (clipUid, ctx);

    if (auto* sequence = clip->getNoteSequence())
        sequence->removeTransforms (ctx, true);

    performAction (std::make_unique<ArrangementRemoveClipAction> (ctx, *this, clip), "Arrangement::deleteClip");
}

// Deletes the clips that no track places and the clipboard does not refer to, then drops the
// scenes left empty. The uids are gathered first because deleteClip erases from the pool being
// walked.
void Arrangement::cleanupUnusedClips (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::cleanupUnusedClips");

    std::vector<unsigned int> orphaned;

    for (const auto& entry : clips)
    {
        const auto placing = tracksPlacing (*this, placingTrackUids, entry.first);
        // A track with uid 0 does not count as a placement, so a clip held by such a track alone
        // is treated as unused.
        const auto onTrack =
            std::any_of (placing.begin(), placing.end(), [] (const auto& track) { return track->getUid() != 0; });

        if (!onTrack && !project.getClipClipboard().contains (getUid(), entry.first))
            orphaned.push_back (entry.first);
    }

    for (auto clipUid : orphaned)
        deleteClip (clipUid, ctx);

    // Scenes are looked at only if a clip was really deleted; otherwise empty scenes stay as they
    // are.
    if (!orphaned.empty())
        cleanupEmptyScenes (ctx);
}

// Changes the setting and brings the clips of the master track into line with it, attaching or
// detaching their global transforms in the same transaction. Clips on other tracks are left alone,
// and without a master track only the property changes.
void Arrangement::setShouldApplyGlobalMotionTransform (bool shouldApply)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shouldApply == shouldApplyGlobalMotionTransform())
        return;

    const ScopedTransaction scope (getUndoManager(), "Arrangement::setShouldApplyGlobalMotionTransform");

    properties.set (ModelKeys::applyMotionGlobalTransform, shouldApply, everything());

    const auto master = getMasterTrack();

    if (master == nullptr)
        return;

    for (auto clipUid : master->getClipUids())
    {
        const auto clip = getClip (clipUid);
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        if (sequence == nullptr)
            continue;

        if (shouldApply)
            sequence->attachGlobalTransforms (everything());
        else
            sequence->detachGlobalTransforms (everything());
    }
}

//==============================================================================
unsigned int Arrangement::createScene (double start, double length, const juce::String& name, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto sceneUid = nextSceneUid++;
    // The scene keeps a plain pointer back to this arrangement. Nothing here checks for overlap
    // with other scenes; createSceneAt makes room before it calls this.
    auto scene = std::make_shared<Scene> (Scene {sceneUid, start, length, name, this});
    performAction (std::make_unique<ArrangementAddSceneAction> (ctx, *this, std::move (scene)),
                   "Arrangement::createScene");
    return sceneUid;
}

// Clears the interval of other scenes before adding the new one, leaving the clips in it
// untouched. An empty name is replaced by a numbered default.
unsigned int Arrangement::createSceneAt (double start, double length, const juce::String& name,
                                         const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::createSceneAt");

    clearScenesInInterval (start, length, false, {}, 1.0, ctx);

    auto sceneName = name;

    if (sceneName.isEmpty())
    {
        // The number advances only when a default name is used, so scenes named by the caller
        // leave no gaps in the numbering.
        const auto number = properties.get<int> (ModelKeys::nextSceneNumber, 1);
        sceneName = "Scene " + juce::String (number);

        // Not recorded: an undone creation must not hand out the same default name again.
        properties.set (ModelKeys::nextSceneNumber, number + 1, ActionContext::allClear());
    }

    return createScene (start, length, sceneName, withoutNewTransaction (ctx));
}

// Removes the scenes in an interval and trims those that reach into it; scenes in keep are neither
// split nor deleted. For a scene from 0 to 16 and the interval 4 to 8, the first split leaves 0 to
// 4 and 4 to 16, the second cuts the latter into 4 to 8 and 8 to 16, and the loop deletes 4 to 8.
void Arrangement::clearScenesInInterval (double start, double length, bool withContent,
                                         const std::vector<unsigned int>& keep, double snap, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::clearScenesInInterval");

    // Both cuts come before the deletion. Without them, a scene that only partly overlaps the
    // interval would be deleted whole.
    splitSceneAt (start, keep, ctx);
    splitSceneAt (start + length, keep, ctx);

    // The uids come back as a separate list, so deleting scenes does not disturb the loop.
    for (auto sceneUid : getScenesInInterval (start, length, snap))
        if (std::find (keep.begin(), keep.end(), sceneUid) == keep.end())
            deleteScene (sceneUid, withContent, withoutNewTransaction (ctx));
}

// Cuts the scene at the given time in two and returns the uid of the new back half, or 0 if
// nothing was cut. The front half keeps the original uid, so a binding to the scene stays with the
// front.
unsigned int Arrangement::splitSceneAt (double time, const std::vector<unsigned int>& keep, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (time < 0.0)
        return 0;

    // A scene owns its start but not its end, so a time where two scenes meet belongs to the later
    // one.
    const auto holding = std::find_if (scenes.begin(), scenes.end(),
                                       [time] (const auto& entry)
                                       { return entry.second->start <= time && time < entry.second->getEnd(); });

    if (holding == scenes.end() || std::find (keep.begin(), keep.end(), holding->first) != keep.end()
        || approximatelyEqual (time, holding->second->start))
        return 0;

    const auto inside = std::find_if (scenes.begin(), scenes.end(),
                                      [time] (const auto& entry)
                                      { return entry.second->start < time && time < entry.second->getEnd(); });

    if (inside == scenes.end())
        return 0;

    // The end and the name are read before the resize below, which shortens this same scene
    // object. For a scene from 0 to 16 cut at 6, the front gets length 6 and the new scene starts
    // at 6 with length 10.
    const auto scene = inside->second;
    const auto end = scene->getEnd();
    const auto name = scene->name;

    const ScopedTransaction scope (getUndoManager(), "Arrangement::splitSceneAt");

    // Both halves follow the caller's recording choice, so undo never restores one without the other.
    setSceneLength (scene->uid, time - scene->start, announced (ctx));
    return createScene (time, end - time, name, ctx);
}

// Returns the uids of the scenes that overlap the interval, earliest start first. Scenes are
// compared on the snap grid, so one that reaches into the interval by less than the grid can show
// may not count.
std::vector<unsigned int> Arrangement::getScenesInInterval (double start, double length, double snap) const
{
    auto end = start + length;

    if (snap > 0.0)
    {
        start = snapToGrid (start, snap);
        end = snapToGrid (end, snap);
    }

    std::vector<std::pair<unsigned int, double>> found;

    for (const auto& [uid, scene] : scenes)
    {
        const auto s = snapToGrid (scene->start, snap);
        const auto e = snapToGrid (s + scene->length, snap);

        // A scene counts if it lies within the interval, or if the interval starts or ends
        // strictly inside it. Touching is not enough: for 4 to 8, a scene from 0 to 4 is left out,
        // while 6 to 10 and 0 to 16 are both found.
        if ((start <= s && end >= e) || (start > s && start < e) || (end > s && end < e))
            found.emplace_back (uid, scene->start);
    }

    // Sorts by the real start and not the snapped one, so scenes that share a grid position still
    // come in their true order.
    std::stable_sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });

    std::vector<unsigned int> uids;
    uids.reserve (found.size());

    for (const auto& entry : found)
        uids.push_back (entry.first);

    return uids;
}

// Removes the scene and, if asked, what the tracks hold in its interval. An unknown uid returns
// before a transaction is opened.
void Arrangement::deleteScene (unsigned int sceneUid, bool withContent, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto scene = getScene (sceneUid);

    if (scene == nullptr)
        return;

    const auto start = scene->start;
    const auto length = scene->length;

    const ScopedTransaction scope (getUndoManager(), "Arrangement::deleteScene");

    performAction (std::make_unique<ArrangementRemoveSceneAction> (ctx, *this, scene), "Arrangement::deleteScene");

    // Uses a copy of the track list, so the loop stays valid whatever clearing a track sets off.
    if (withContent)
        for (const auto& track : TrackList (tracks))
            track->clearInterval (start, length, {}, 1.0, withoutNewTransaction (ctx));
}

// Moves the scene alone and leaves its clips where they are; moveSceneAndContent moves both. The
// action is given the old start beside the new one, which is what undoing needs. An unknown uid is
// ignored, as in the two setters below.
void Arrangement::setSceneStart (unsigned int sceneUid, double start, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto scene = getScene (sceneUid))
        performAction (std::make_unique<ArrangementMoveSceneAction> (ctx, *this, sceneUid, scene->start, start),
                       "Arrangement::setSceneStart");
}

void Arrangement::setSceneLength (unsigned int sceneUid, double length, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto scene = getScene (sceneUid))
        performAction (std::make_unique<ArrangementResizeSceneAction> (ctx, *this, sceneUid, scene->length, length),
                       "Arrangement::setSceneLength");
}

void Arrangement::setSceneName (unsigned int sceneUid, const juce::String& name, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto scene = getScene (sceneUid))
        performAction (std::make_unique<ArrangementRenameSceneAction> (ctx, *this, sceneUid, scene->name, name),
                       "Arrangement::setSceneName");
}

// Makes room at the target, moves the scene and then its clips, all in one transaction. Other
// scenes in the way are trimmed or deleted, but the clips beneath them are not cleared by that
// step.
void Arrangement::moveSceneAndContent (unsigned int sceneUid, double start, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto scene = getScene (sceneUid);

    // The clips cannot follow a scene to before 0, so neither does the scene.
    if (scene == nullptr || start < 0.0 || approximatelyEqual (start, scene->start))
        return;

    const ScopedTransaction scope (getUndoManager(), "Arrangement::moveSceneAndContent");

    // Read before the move, because setSceneStart changes this same scene object while the tracks
    // still need the old position to find its clips.
    const auto length = scene->length;
    const auto oldStart = scene->start;

    // The moving scene is on the keep list. If the target overlaps its present place, it would
    // otherwise be cut or deleted before it could move.
    clearScenesInInterval (start, length, false, {sceneUid}, 1.0, ctx);
    setSceneStart (sceneUid, start, ctx);

    for (const auto& track : TrackList (tracks))
        track->moveClipsInInterval ({length, oldStart, start, 1.0, true}, ctx);
}

// Copies a scene and its clips to the target, or directly behind the scene if no target is given.
// Returns 0 for an unknown scene, for a target equal to its own start and for a target before 0.
unsigned int Arrangement::duplicateScene (unsigned int sceneUid, std::optional<double> targetStart,
                                          const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::duplicateScene");

    const auto scene = getScene (sceneUid);

    if (scene == nullptr)
        return 0;

    // A snapshot taken before the edits: if the scene is trimmed below, the copy still gets the
    // full length.
    const auto document = scene->serialize();
    const auto name = scene->name;
    const auto start = scene->start;
    const auto length = scene->length;
    const auto end = start + length;
    const auto target = targetStart.value_or (end);

    // No copy before 0: its clips could not be placed there.
    if ((targetStart.has_value() && target == start) || target < 0.0)
        return 0;

    const auto targetEnd = target + length;
    const auto inner = withoutNewTransaction (ctx);

    for (const auto& track : TrackList (tracks))
        track->copyClipsInIntervalsAtTime (start, length, target, 1.0, inner);

    // The source scene is spared here even if it overlaps the target; the block below trims it
    // instead.
    clearScenesInInterval (target, length, false, {sceneUid}, 1.0, inner);

    // The copy would cover part of the source, which gives way. Source 0 to 8 with target 4 is cut
    // to 0 to 4, and the copy takes 4 to 12. Source 8 to 16 with target 4 loses its front instead:
    // the copy takes 4 to 12, and the source keeps 12 to 16.
    if (end > target && start < targetEnd)
    {
        const auto trimmedStart = start > target ? targetEnd : start;
        const auto trimmedLength = start > target ? end - targetEnd : target - start;

        if (trimmedLength > 0.0)
        {
            setSceneLength (sceneUid, trimmedLength, inner);

            // Only a source that lost its front has to move; one that lost its back keeps its
            // start.
            if (trimmedStart != start)
                setSceneStart (sceneUid, trimmedStart, inner);
        }
    }

    return addSceneCopy (document, name, target, inner);
}

// Opens a gap as long as the scene at the given time and puts a copy of the scene and its clips
// there. With scene A from 0 to 8 inserted at 4, A is split, its back half moves from 4 to 12, and
// the copy fills 4 to 12. Returns 0 for a negative time or an unknown scene.
unsigned int Arrangement::insertScene (unsigned int sceneUid, double time, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto scene = getScene (sceneUid);

    if (time < 0.0 || scene == nullptr)
        return 0;

    const ScopedTransaction scope (getUndoManager(), "Arrangement::insertScene");

    const auto document = scene->serialize();
    const auto name = scene->name;
    const auto start = scene->start;
    const auto length = scene->length;

    // The clips are copied before anything is shifted, since the shift can move the very clips
    // being copied. Tracks without clips in the scene are listed too, because they must be shifted
    // as well.
    std::vector<std::pair<std::shared_ptr<Track>, std::vector<Track::ClipPlacement>>> copies;

    for (const auto& track : TrackList (tracks))
        copies.emplace_back (track, track->copyClipsInInterval (start, length, 1.0, ctx));

    // Cuts a scene that spans the insertion point, so its back half starts at that time and moves
    // along with the later scenes.
    splitSceneAt (time, {}, ctx);

    std::vector<std::shared_ptr<Scene>> later;

    for (const auto& entry : scenes)
        if (entry.second->start >= time)
            later.push_back (entry.second);

    std::stable_sort (later.begin(), later.end(), [] (const auto& a, const auto& b) { return a->start < b->start; });

    for (const auto& laterScene : later)
        setSceneStart (laterScene->uid, laterScene->start + length, ctx);

    for (const auto& [track, placements] : copies)
    {
        // Shifting comes before overwriting, so the copies land in the gap and not on top of the
        // clips that were there.
        track->shiftClipsFrom (time, length, ctx);

        if (!placements.empty())
            track->overwriteWithClips (placements, time, length, 1.0, ctx);
    }

    return addSceneCopy (document, name, time, ctx);
}

// Builds a scene from a stored document and adds it as a new one. The length comes from the
// document.
unsigned int Arrangement::addSceneCopy (const SerializedData& sceneDocument, const juce::String& name, double start,
                                        const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto scene = std::make_shared<Scene>();
    scene->deserialize (sceneDocument);
    // These assignments must follow deserialize, which would otherwise put the source's uid, name
    // and start back.
    scene->arrangement = this;
    scene->uid = nextSceneUid++;
    scene->name = makeSceneCopyName (name);
    scene->start = start;

    const auto sceneUid = scene->uid;
    performAction (std::make_unique<ArrangementAddSceneAction> (ctx, *this, std::move (scene)),
                   "Arrangement::addSceneCopy");
    return sceneUid;
}

// Numbers the copies of a scene: "Verse" becomes "Verse Copy 1", and "Verse Copy 3" becomes "Verse
// Copy 4" instead of gaining a second suffix. Numbers already used by a scene are skipped.
juce::String Arrangement::makeSceneCopyName (const juce::String& name) const
{
    static const juce::String marker (" Copy ");

    auto base = name + " Copy";
    std::int64_t number = 1;

    // The last marker counts, so "A Copy 2 Copy 5" keeps "A Copy 2 Copy" as its base and continues
    // with 6.
    if (const auto position = name.lastIndexOf (marker); position >= 0)
    {
        // At most 18 digits are accepted, which fits a 64-bit integer with room for the increment
        // below. "Verse Copy 07" fails the round trip through a number and so becomes "Verse Copy
        // 07 Copy 1".
        const auto tail = name.substring (position + marker.length());

        // Only a plain decimal number counts: "07" or "0" are part of the name.
        if (tail.containsOnly ("0123456789") && tail.length() <= 18 && tail.getLargeIntValue() >= 1
            && juce::String (tail.getLargeIntValue()) == tail)
        {
            base = name.substring (0, position) + " Copy";
            number = tail.getLargeIntValue() + 1;
        }
    }

    const auto isTaken = [this] (const juce::String& candidate)
    {
        return std::any_of (scenes.begin(), scenes.end(),
                            [&candidate] (const auto& entry) { return entry.second->name == candidate; });
    };

    for (int attempt = 0; attempt < 10000; ++attempt, ++number)
        if (const auto candidate = base + " " + juce::String (number); !isTaken (candidate))
            return candidate;

    // After 10000 taken names the next number is used without checking, which bounds the search at
    // the price of a possible duplicate.
    return base + " " + juce::String (number);
}

// A uid without a scene is stored as 0, so passing 0 or a stale uid clears the binding. Observers
// hear of the change through onPropertyChanged.
void Arrangement::setBoundScene (unsigned int sceneUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    properties.set (ModelKeys::boundScene, getScene (sceneUid) != nullptr ? sceneUid : 0u, ctx);
}

// Deletes the scenes in whose interval the master track has no clips; clips on other tracks do not
// keep a scene. Without a master track nothing can be judged empty, so nothing is deleted.
void Arrangement::cleanupEmptyScenes (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::cleanupEmptyScenes");

    const auto master = getMasterTrack();

    if (master == nullptr)
        return;

    // Gathered first, because deleteScene changes the map being walked.
    std::vector<unsigned int> empty;

    for (const auto& entry : scenes)
        if (master->getClipUidsInInterval (entry.second->start, entry.second->length, 1.0).empty())
            empty.push_back (entry.first);

    for (auto sceneUid : empty)
        deleteScene (sceneUid, false, ctx);
}

// A clip belongs to a scene if it starts inside it and does not run past its end. For a scene from
// 0 to 8, a clip from 6 to 8 belongs and one from 6 to 10 does not. A clip on no track gives no
// scene.
std::optional<unsigned int> Arrangement::getSceneUidOfClip (unsigned int clipUid) const
{
    const auto track = getTrack (getTrackUidOfClip (clipUid));

    if (track == nullptr)
        return std::nullopt;

    const auto clipStart = track->getClipStart (clipUid);
    const auto clipEnd = clipStart + track->getClipLength (clipUid);

    const auto holding =
        std::find_if (scenes.begin(), scenes.end(),
                      [clipStart] (const auto& entry)
                      { return entry.second->start <= clipStart && clipStart < entry.second->getEnd(); });

    if (holding == scenes.end())
        return std::nullopt;

    const auto sceneEnd = holding->second->getEnd();

    // An end that differs only by rounding still counts as being on the scene's edge.
    if (clipEnd > sceneEnd && !approximatelyEqual (clipEnd, sceneEnd))
        return std::nullopt;

    return holding->first;
}

//==============================================================================
void Arrangement::registerOnClip (const std::shared_ptr<Clip>& clip)
{
    // Registrations are keyed by the clip's address, with a weak pointer beside it to tell whether
    // the entry still means this clip.
    auto& registration = clipRegistrations[clip.get()];

    // True for a new entry, and for one left by a destroyed clip whose address has been reused.
    // Either way the count restarts at 0.
    if (registration.clip.lock() != clip)
        registration = {clip, 0};

    clip->addObserver (asClipObserver (*this));
    // One for each addObserver call, so that unregistering can make the same number of
    // removeObserver calls.
    ++registration.count;
}

// Undoes each registration made on the clip, however often it was added.
void Arrangement::unregisterFromClip (Clip& clip)
{
    auto it = clipRegistrations.find (&clip);

    if (it == clipRegistrations.end())
        return;

    // An entry left by an earlier clip at the same address is just erased; its count says nothing
    // about this clip.
    if (it->second.clip.lock().get() == &clip)
        for (int i = 0; i < it->second.count; ++i)
            clip.removeObserver (asClipObserver (*this));

    clipRegistrations.erase (it);
}

// A clip that no longer exists needs no removal, so it is skipped. Clips held outside the pool are
// still reached, because the registrations and not the pool are walked.
void Arrangement::unregisterFromAllClips()
{
    for (auto& entry : clipRegistrations)
        if (auto clip = entry.second.clip.lock())
            for (int i = 0; i < entry.second.count; ++i)
                clip->removeObserver (asClipObserver (*this));

    clipRegistrations.clear();
}

// Adding a clip that is already in the pool leaves the stored entry alone but registers and
// notifies again, which is how copyClip announces a finished copy.
void Arrangement::addClip (const ActionContext& ctx, const std::shared_ptr<Clip>& clip)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (clip == nullptr)
        return;

    const auto clipUid = clip->getUid();
    clips.try_emplace (clipUid, clip);
    registerOnClip (clip);

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, clipUid] (Arrangement::Observer* o)
                                                { o->onClipAdded (*this, clipUid); });
}

// The clip is passed by reference and used after the erase, so the caller must hold its own
// pointer and not pass the pool's entry.
void Arrangement::removeClip (const ActionContext& ctx, const std::shared_ptr<Clip>& clip)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (clip == nullptr)
        return;

    clips.erase (clip->getUid());

    // Every registration goes: a clip added twice must not keep a dangling entry while undo holds it.
    unregisterFromClip (*clip);

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, &clip] (Arrangement::Observer* o)
                                                { o->onClipRemoved (*this, clip); });
}

// Inserts behind the track with the given uid, or at the end if that uid is 0 or not listed. A
// track object already in the list is ignored, so it cannot appear twice.
void Arrangement::addTrackAfter (const ActionContext& ctx, unsigned int afterUid, const std::shared_ptr<Track>& track)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (track == nullptr || std::find (tracks.begin(), tracks.end(), track) != tracks.end())
        return;

    auto position = tracks.end();

    if (afterUid != 0)
    {
        auto after =
            std::find_if (tracks.begin(), tracks.end(), [afterUid] (const auto& t) { return t->getUid() == afterUid; });

        if (after != tracks.end())
            position = std::next (after);
    }

    tracks.insert (position, track);

    // If the uid already has an entry, the new track may now stand before the indexed one, so the
    // entry is worked out again from the list.
    if (!tracksByUid.try_emplace (track->getUid(), track).second)
        indexTrackUid (track->getUid());

    if (ctx.notify)
    {
        const auto trackUid = track->getUid();
        notifyObservers<Arrangement::Observer> ([this, trackUid] (Arrangement::Observer* o)
                                                { o->onTrackAdded (*this, trackUid); });
    }
}

void Arrangement::addTrackToBegin (const ActionContext& ctx, const std::shared_ptr<Track>& track)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (track == nullptr || std::find (tracks.begin(), tracks.end(), track) != tracks.end())
        return;

    // Should another track share its uid, this one is now the first listed, and the reindexing
    // below makes it the one that getTrack finds.
    tracks.push_front (track);

    if (!tracksByUid.try_emplace (track->getUid(), track).second)
        indexTrackUid (track->getUid());

    if (ctx.notify)
    {
        const auto trackUid = track->getUid();
        notifyObservers<Arrangement::Observer> ([this, trackUid] (Arrangement::Observer* o)
                                                { o->onTrackAdded (*this, trackUid); });
    }
}

void Arrangement::removeTrack (const ActionContext& ctx, const std::shared_ptr<Track>& track)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto it = std::find (tracks.begin(), tracks.end(), track);

    if (track == nullptr || it == tracks.end())
        return;

    tracks.erase (it);
    // Must come after the erase, since the index is rebuilt from what the list still holds.
    indexTrackUid (track->getUid());

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, &track] (Arrangement::Observer* o)
                                                { o->onTrackDeleted (*this, track); });
}

void Arrangement::indexTrackUid (unsigned int trackUid)
{
    // Only a damaged document lists two tracks under one uid; then the first listed is the one found.
    const auto first = std::find_if (tracks.begin(), tracks.end(),
                                     [trackUid] (const auto& track) { return track->getUid() == trackUid; });

    if (first != tracks.end())
        tracksByUid.insert_or_assign (trackUid, *first);
    else
        tracksByUid.erase (trackUid);
}

// Keeps the list of tracks that place each clip, which lets getTrackUidOfClip and tracksPlacing
// avoid walking the tracks. It must be told of each placement and each removal, or those lookups
// will miss tracks.
void Arrangement::trackPlacementChanged (const Track& track, unsigned int clipUid, bool placed)
{
    auto& trackUids = placingTrackUids[clipUid];

    if (placed)
    {
        trackUids.push_back (track.getUid());
        return;
    }

    // Takes out one entry only, so a uid recorded twice stays once: 3, 3 becomes 3.
    if (const auto position = std::find (trackUids.begin(), trackUids.end(), track.getUid());
        position != trackUids.end())
        trackUids.erase (position);

    // Also clears the entry that the lookup at the top creates for a clip that had none. The
    // reference to the list is invalid after this.
    if (trackUids.empty())
        placingTrackUids.erase (clipUid);
}

void Arrangement::addScene (const ActionContext& ctx, const std::shared_ptr<Scene>& scene)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (scene == nullptr)
        return;

    const auto sceneUid = scene->uid;
    // A scene already stored under this uid stays in place.
    scenes.try_emplace (sceneUid, scene);

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                                { o->onSceneAdded (*this, sceneUid); });
}

void Arrangement::removeScene (const ActionContext& ctx, const std::shared_ptr<Scene>& scene)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (scene == nullptr)
        return;

    // Observers receive only the uid, and by then getScene no longer finds the scene.
    const auto sceneUid = scene->uid;
    scenes.erase (sceneUid);

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                                { o->onSceneRemoved (*this, sceneUid); });
}

// Changes the scene directly and records nothing; setSceneStart is the undoable way in.
// resizeScene and renameScene relate to their setters in the same way, and all three report
// through onSceneChanged.
void Arrangement::moveScene (const ActionContext& ctx, unsigned int sceneUid, double start)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto scene = getScene (sceneUid);

    if (scene == nullptr)
        return;

    scene->start = start;

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                                { o->onSceneChanged (*this, sceneUid); });
}

void Arrangement::resizeScene (const ActionContext& ctx, unsigned int sceneUid, double length)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto scene = getScene (sceneUid);

    if (scene == nullptr)
        return;

    scene->length = length;

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                                { o->onSceneChanged (*this, sceneUid); });
}

void Arrangement::renameScene (const ActionContext& ctx, unsigned int sceneUid, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto scene = getScene (sceneUid);

    if (scene == nullptr)
        return;

    scene->name = name;

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                                { o->onSceneChanged (*this, sceneUid); });
}

//==============================================================================
void Arrangement::onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                                     const std::optional<std::any>&)
{
    // Observers hear of each property change by its key. A change of the bound scene is then
    // announced a second time with the scene's uid.
    notifyObservers<Arrangement::Observer> ([this, &key] (Arrangement::Observer* o)
                                            { o->onArrangementPropertyChanged (*this, key); });

    if (key != ModelKeys::boundScene)
        return;

    // A value of another type (a damaged session, a message from another instance) counts as none.
    const auto* stored = std::any_cast<unsigned int> (&value);
    const auto sceneUid = stored != nullptr ? *stored : 0u;

    notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                            { o->onBoundSceneChanged (*this, sceneUid); });
}

//==============================================================================
SerializedData Arrangement::serialize() const
{
    // The uid counters and the lookup indexes are not stored: loading raises the counters above
    // the largest uid it reads and rebuilds the indexes. The number for default scene names is a
    // property and so is saved.
    SerializedData data;
    data.set (ModelKeys::type, std::string (ModelKeys::arrangementType));
    data.set (ModelKeys::uid, getUid());
    data.set (ModelKeys::properties, properties.serialize());

    std::vector<SerializedData> clipDocuments;
    clipDocuments.reserve (clips.size());

    for (const auto& entry : clips)
        clipDocuments.push_back (entry.second->serialize());

    data.set (ModelKeys::clips, std::move (clipDocuments));

    std::vector<SerializedData> trackDocuments;
    trackDocuments.reserve (tracks.size());

    for (const auto& track : tracks)
        trackDocuments.push_back (track->serialize());

    data.set (ModelKeys::tracks, std::move (trackDocuments));
    serializeScenes (data);
    return data;
}

// Writes chosen clips under the same key as serialize, so deserializeClips can read them back.
// They keep the order of the given uids, and unknown uids are skipped.
void Arrangement::serializeClips (SerializedData& data, const std::vector<unsigned int>& clipUids) const
{
    std::vector<SerializedData> clipDocuments;
    clipDocuments.reserve (clipUids.size());

    for (auto clipUid : clipUids)
        if (const auto clip = getClip (clipUid))
            clipDocuments.push_back (clip->serialize());

    data.set (ModelKeys::clips, std::move (clipDocuments));
}

void Arrangement::serializeScenes (SerializedData& data) const
{
    std::vector<SerializedData> sceneDocuments;
    sceneDocuments.reserve (scenes.size());

    for (const auto& entry : scenes)
        sceneDocuments.push_back (entry.second->serialize());

    data.set (ModelKeys::scenes, std::move (sceneDocuments));
}

// Replaces the whole content with the document's. The caller must run the returned function to
// link the objects and tell observers, and this arrangement has to be alive when it does. A
// document without a uid changes nothing and gives a function that does nothing.
std::function<void()> Arrangement::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!data.contains (ModelKeys::uid))
        return [] {};

    setId (data.get<unsigned int> (ModelKeys::uid, 0u));

    // The same order as in the destructor: observers off first, then scenes, tracks and clips.
    unregisterFromAllClips();
    scenes.clear();
    clearTracks();
    releaseClips();

    std::vector<std::function<void()>> steps;

    const auto* propertiesDocument = data.getOptional<SerializedData> (ModelKeys::properties);
    // Clips are read before tracks, because a track looks up the clips it places. The link steps
    // are collected in the same order.
    steps.push_back (properties.deserialize (SerializedData::orEmpty (propertiesDocument)));
    steps.push_back (deserializeClips (data, false));
    steps.push_back (deserializeTracks (data));
    steps.push_back (deserializeScenes (data));

    return [this, linkSteps = runInOrder (std::move (steps))]
    {
        linkSteps();
        notifyObservers<Arrangement::Observer> ([this] (Arrangement::Observer* o)
                                                { o->onArrangementDeserialized (*this); });
    };
}

// Adds the document's clips to those already in the pool, without notifying observers. With
// attachGlobals, each accepted clip also gets its global transforms attached, after its own link
// step.
std::function<void()> Arrangement::deserializeClips (const SerializedData& data, bool attachGlobals)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<std::function<void()>> steps;
    const auto* documents = data.getOptional<std::vector<SerializedData>> (ModelKeys::clips);

    if (documents == nullptr)
        return [] {};

    steps.reserve (documents->size() * (attachGlobals ? 2 : 1));
    clipRegistrations.reserve (clipRegistrations.size() + documents->size());

    for (const auto& document : *documents)
    {
        // The uid 0 is a placeholder until the document supplies the stored one.
        auto clip = std::make_shared<Clip> (0u, *this, getUndoManager(), ClipOptions {Clip::noContent, {}});
        auto step = clip->deserialize (document);
        const auto clipUid = clip->getUid();

        // A clip without uid cannot be placed, and a second clip under a uid would never be reached:
        // both are dropped together with their link steps. Stored clips come in uid order, so
        // each new one normally goes in at the end.
        const auto goesLast = clips.empty() || clipUid > clips.rbegin()->first;

        if (clipUid == 0 || (!goesLast && clips.find (clipUid) != clips.end()))
            continue;

        clips.emplace_hint (goesLast ? clips.end() : clips.lower_bound (clipUid), clipUid, clip);
        registerOnClip (clip);

        // Keeps the counter above each uid read, so createClip cannot reuse one: reading uid 12
        // with the counter at 5 raises it to 13.
        if (clipUid >= nextClipUid)
            nextClipUid = clipUid + 1;

        // The step holds on to the clip, so it can still run if the clip has left the pool in the
        // meantime.
        steps.push_back (keepingAlive (clip, std::move (step)));

        if (attachGlobals)
        {
            steps.push_back (
                [clip]
                {
                    // Part of loading and not an edit, so it is not undoable.
                    if (auto* sequence = clip->getNoteSequence())
                        sequence->attachGlobalTransforms ({.undoable = false});
                });
        }
    }

    return runInOrder (std::move (steps));
}

// Appends the tracks in document order and raises the uid counter above the largest uid read.
std::function<void()> Arrangement::deserializeTracks (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<std::function<void()>> steps;
    const auto* documents = data.getOptional<std::vector<SerializedData>> (ModelKeys::tracks);

    if (documents == nullptr)
        return [] {};

    steps.reserve (documents->size());

    // A track looks up the clips it places, which are all read by now.
    unsigned int largestUid = 0;

    for (const auto& document : *documents)
    {
        auto track = std::make_shared<Track> (0u, *this, getUndoManager(), TrackOptions {}, ActionContext::allClear());
        auto step = track->deserialize (document);
        largestUid = std::max (largestUid, track->getUid());
        tracks.push_back (track);
        // Leaves an existing entry alone, so of two tracks with one uid both are listed but the
        // first is the one found, the same rule as in indexTrackUid.
        tracksByUid.try_emplace (track->getUid(), track);
        steps.push_back (keepingAlive (std::move (track), std::move (step)));
    }

    if (largestUid >= nextTrackUid)
        nextTrackUid = largestUid + 1;

    return runInOrder (std::move (steps));
}

std::function<void()> Arrangement::deserializeScenes (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* documents = data.getOptional<std::vector<SerializedData>> (ModelKeys::scenes);

    if (documents == nullptr)
        return [] {};

    unsigned int largestUid = 0;

    for (const auto& document : *documents)
    {
        auto scene = std::make_shared<Scene>();
        scene->arrangement = this;
        scene->deserialize (document);

        // A uid of 0 stands for no scene in getBoundScene and in return values, so such a scene is
        // dropped.
        if (scene->uid == 0)
            continue;

        largestUid = std::max (largestUid, scene->uid);
        // If a uid occurs twice, the scene read first is kept.
        scenes.try_emplace (scene->uid, std::move (scene));
    }

    if (largestUid >= nextSceneUid)
        nextSceneUid = largestUid + 1;

    // Scenes have nothing to link afterwards; the empty step lets deserialize treat them like
    // clips and tracks.
    return [] {};
}

} // namespace Quorel::Core::Sequencer
