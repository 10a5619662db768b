/*
 * Keeps the placements of clips on one track and edits them. Edits such as attachClip and
 * setClipStart build undo actions and hand them to performAction, while addClip, removeClip,
 * moveClip, resizeClip and setContentOffset change clipMeta directly and then tell watchers and
 * observers. clipMeta is the source of truth; clipsByStart, clipLengths and clipEnds are sorted
 * views that have to change along with it. The interval edits combine splits, detaches and
 * attaches inside a ScopedTransaction. Loading has two stages: deserialize reads the placements,
 * and the function it returns starts observing the clips and announces them.
 */
#include "sequencer/model/Track.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/TimelineMath.h"
#include "sequencer/model/actions/TrackAddClipAction.h"
#include "sequencer/model/actions/TrackMoveClipAction.h"
#include "sequencer/model/actions/TrackRemoveClipAction.h"
#include "sequencer/model/actions/TrackResizeClipAction.h"
#include "sequencer/model/actions/TrackSetContentOffsetAction.h"
#include "sequencer/notes/actions/NoteSequenceDetachAction.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace Quorel::Core::Sequencer
{

namespace
{
/** Steps performed inside another action's perform belong to that action: they are never recorded
    on their own and start no transaction.
*/
ActionContext innerContext (ActionContext ctx) noexcept
{
    ctx.undoable = false;
    ctx.newTransaction = false;
    return ctx;
}

/** The octave shift of an octave modifier. */
constexpr auto octaveKey = "octave";

/** Whether a transform of exactly the kind is attached; global transforms count when asked to. */
bool hasAttachedKind (const NoteSequence& sequence, std::string_view kind, bool countGlobals)
{
    for (const auto& transform : sequence.getAttachedTransforms())
        if (transform->getTypeName() == kind && (countGlobals || !transform->isGlobal()))
            return true;

    return false;
}

// The cast goes by way of Clip::Observer to pick that base's IObserver. Adding and removing both
// use this function, so the pointer registered is also the pointer taken off.
IObserver* asClipObserver (Track& track) noexcept
{
    return static_cast<IObserver*> (static_cast<Clip::Observer*> (&track));
}
} // namespace

//==============================================================================
SerializedData Track::ClipMeta::serialize() const
{
    SerializedData data;
    data.set (ModelKeys::timeInterval, timeInterval.serialize());
    data.set (ModelKeys::contentOffset, contentOffset);
    return data;
}

// Reads the placement at once and hands back the interval's follow-up step for the caller to run
// later. A missing interval is read as an empty document and a missing offset as 0.
std::function<void()> Track::ClipMeta::deserialize (const SerializedData& data)
{
    const auto* interval = data.getOptional<SerializedData> (ModelKeys::timeInterval);
    auto step = timeInterval.deserialize (SerializedData::orEmpty (interval));
    contentOffset = data.get<double> (ModelKeys::contentOffset, 0.0);
    return step;
}

//==============================================================================
Track::Track (unsigned int uid, Arrangement& owner, UndoManager* undoManager, const TrackOptions& options,
              const ActionContext& ctx) :
    UidOwner<unsigned int> (uid),
    Undoable (owner.getUndoManager()), arrangement (owner), properties (undoManager),
    propertiesObserver (std::make_unique<ScopedObserver<Track, Properties>> (this, &properties))
{
    // The observer is registered in the initialiser list, so it is already in place when these
    // first values are written.
    properties.set (ModelKeys::isMaster, options.isMaster, ctx);
    properties.set (ModelKeys::name, options.name, ctx);
    properties.set (ModelKeys::detached, options.detached, ctx);
}

// A clip held elsewhere can outlive the track, so the track leaves its clips before the rest is
// torn down; a clip would otherwise keep a pointer to a dead observer.
Track::~Track()
{
    stopObservingAllClips();
    watches.clear();
    clipMeta.clear();
    clipsByStart.clear();
    clipLengths.clear();
    clipEnds.clear();
    defaultTransformFactoryDocument.reset();
    propertiesObserver.reset();
}

bool Track::isMaster() const { return properties.get<bool> (ModelKeys::isMaster, false); }

bool Track::isDetached() const { return properties.get<bool> (ModelKeys::detached, false); }

std::string Track::getName() const { return properties.get<std::string> (ModelKeys::name, {}); }

//==============================================================================
void Track::attachClip (unsigned int clipUid, double start, double length, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    performAction (std::make_unique<TrackAddClipAction> (ctx, *this, clipUid, start, length, 0.0), "Track::attachClip");
}

// Carries the span's content offset along, where the overload above starts the content at 0.
void Track::attachClip (unsigned int clipUid, const ClipSpan& span, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    performAction (
        std::make_unique<TrackAddClipAction> (ctx, *this, clipUid, span.start, span.length, span.contentOffset),
        "Track::attachClip");
}

void Track::detachClip (unsigned int clipUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    performAction (std::make_unique<TrackRemoveClipAction> (ctx, *this, clipUid), "Track::detachClip");
}

void Track::setClipStart (unsigned int clipUid, double start, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (hasClip (clipUid))
        performAction (std::make_unique<TrackMoveClipAction> (ctx, *this, clipUid, getClipStart (clipUid), start),
                       "Track::setClipStart");
}

void Track::setClipLength (unsigned int clipUid, double length, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!hasClip (clipUid))
        return;

    // A length of 0 or less is turned into a removal, so no empty placement is left on the track.
    if (length <= 0.0)
        performAction (std::make_unique<TrackRemoveClipAction> (ctx, *this, clipUid), "Track::setClipLength");
    else
        performAction (std::make_unique<TrackResizeClipAction> (ctx, *this, clipUid, getClipLength (clipUid), length),
                       "Track::setClipLength");
}

// Trims the left edge while the end stays put. For a detached sequence the content offset moves by
// the same amount as the start, so the notes keep their place in time. A clip at 4 with length 8
// and offset 1, trimmed to 6, ends up at 6 with length 6 and offset 1 + 6 - 4 = 3.
void Track::setClipContentOffset (unsigned int clipUid, double newStart, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto clip = arrangement.getClip (clipUid);
    // This is a copy on purpose: the two edits below change the stored placement, and the new
    // offset still has to be worked out from the old start.
    const auto meta = getClipMeta (clipUid);

    if (clip == nullptr || !meta.has_value())
        return;

    const auto start = meta->timeInterval.start;
    const auto end = start + meta->timeInterval.length;
    const auto newLength = end - newStart;

    // An edge at or beyond the end leaves nothing to play. The request is dropped here, since
    // setClipLength would otherwise take the clip off the track.
    if (newLength <= 0.0)
        return;

    setClipStart (clipUid, newStart, ctx);
    setClipLength (clipUid, newLength, ctx);

    const auto* sequence = clip->getNoteSequence();

    // Only a detached sequence plays its own notes, so there is no offset to move for others. The
    // placement is checked again because two edits ran since the first check.
    if (!hasClip (clipUid) || sequence == nullptr || !sequence->isDetached())
        return;

    // The offset follows the caller's recording choice, so an unrecorded trim never leaves an undo
    // step that would restore the old offset under the new edge.
    auto offsetContext = ctx;
    offsetContext.notify = true;
    offsetContext.update = true;

    performAction (std::make_unique<TrackSetContentOffsetAction> (offsetContext, *this, clipUid,
                                                                  meta->contentOffset + newStart - start),
                   "Track::setClipContentOffset");
}

//==============================================================================
void Track::addClip (const ActionContext& ctx, unsigned int clipUid, double start, double length, double contentOffset,
                     Equipment* equipment)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto clip = arrangement.getClip (clipUid);

    if (clip == nullptr)
        return;

    // try_emplace leaves an existing placement alone. Adding a clip that is already here keeps its
    // old start, length and offset, and neither the index nor the arrangement hears of it, so an
    // edit that wants a new place has to detach the clip first.
    if (const auto [placed, added] = clipMeta.try_emplace (clipUid, start, length, contentOffset); added)
    {
        indexClip (clipUid, placed->second);
        arrangement.trackPlacementChanged (*this, clipUid, true);
    }

    if (auto* sequence = clip->getContentType() == Clip::noteSequenceContent ? clip->getNoteSequence() : nullptr)
    {
        // A filled record means this placing was made before. The same transform objects go back
        // in that case, so anything that refers to their uids still finds them.
        if (equipment != nullptr && equipment->recorded)
        {
            restoreEquipment (innerContext (ctx), *sequence, *equipment);
        }
        else
        {
            // A detached track detaches the clips placed on it. Kept in the record, the detach is
            // undone with the placing, which gives the clip back its notes and flags.
            if (equipment != nullptr && isDetached() && !sequence->isDetached())
            {
                // Performed directly and not through performAction, so the equipment record alone
                // holds this step, and removeEquipment is what undoes it.
                equipment->detaching =
                    std::make_shared<NoteSequenceDetachAction> (ActionContext::allClear(), *sequence);
                equipment->detaching->perform();
            }

            // A copy of the chain is needed, as equipNoteSequence is about to change the list that
            // the result is compared with.
            const auto before = sequence->getAttachedTransforms();
            equipNoteSequence (innerContext (ctx), *clip);

            if (equipment != nullptr)
            {
                // Made here: the master transforms and whatever new joined the chain, global
                // transforms aside (they exist already and are only attached).
                equipment->chainBefore = before;
                equipment->chainAfter = sequence->getAttachedTransforms();
                equipment->made.clear();

                for (const auto& transform : equipment->chainAfter)
                    if (transform->getTypeName() == Transform::TypeNames::master
                        || (!transform->isGlobal()
                            && std::find (before.begin(), before.end(), transform) == before.end()))
                        equipment->made.push_back (transform);

                // From now on, performing the same placing again takes the restoring branch above
                // and makes no new transforms.
                equipment->recorded = true;
            }
        }
    }

    // Also reached for a clip that was already placed; observeClip returns early for a clip object
    // it follows already.
    observeClip (clip);

    // Listeners are told last, with the placement indexed and the transforms attached, so one that
    // queries the track sees the finished state. Watchers hear of it before observers, as in the
    // other edits here.
    if (ctx.notify)
    {
        notifyWatchers (clipUid, ClipWatches::Change::attached);
        notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o) { o->onClipAttached (*this, clipUid); });
    }
}

// Completes the transform chain for the kind of track the clip lands on: a chord track, a detached
// sequence, or one that follows the chords. addMissing makes a kind just when none is attached, so
// transforms the clip brings along are kept. The clip must hold a note sequence, since the pointer
// is dereferenced at once.
void Track::equipNoteSequence (const ActionContext& ctx, Clip& clip)
{
    JUCE_ASSERT_MESSAGE_THREAD

    using Names = Transform::TypeNames;
    auto& sequence = *clip.getNoteSequence();
    auto& project = arrangement.getProject();
    const auto serialize = arrangement.shouldSerialize();

    // The sequence's transforms change without recomputing its notes each time; they are computed
    // and announced once, at the end, when the list changed.
    const auto attachedBefore = sequence.getAttachedTransformUids();
    auto attachContext = ctx;
    attachContext.update = false;
    attachContext.notify = false;

    // Creates and attaches a transform of the kind when none is attached; a kind this build cannot
    // make is skipped. Returns the new transform's uid, or 0.
    const auto addMissing = [&] (std::string_view kind, bool countGlobals) -> unsigned int
    {
        if (hasAttachedKind (sequence, kind, countGlobals))
            return 0;

        const auto uid = project.createTransform (kind, serialize, ctx);

        if (uid != 0)
            sequence.attachTransform (uid, attachContext);

        return uid;
    };

    // When addClip keeps a record it has already detached the sequence through an action that can
    // be undone; this covers a placing without a record.
    if (isDetached() && !sequence.isDetached())
        sequence.setDetached (true, ActionContext::allClear());

    // A master transform belongs to one pairing of track and clip, so it is made just when this
    // pairing has none.
    if (arrangement.hasNoMasterTransform (getUid(), clip.getUid()))
        project.attachMasterTransform (arrangement.getUid(), getUid(), clip.getUid());

    if (!sequence.isDetached())
        addMissing (Names::inversion, true);

    if (isMaster())
    {
        // A chord track plays chords: a pattern of its own gives way to the project's global motion.
        if (auto motion = sequence.getAttachedMotionTransform (true).lock())
            sequence.detachTransform (motion->getUid(), ctx);

        // Has to come before the kinds below. They count global transforms as present, so a kind
        // supplied by the project here is not made a second time for the clip.
        sequence.attachGlobalTransforms (ctx);

        for (const auto kind : {Names::semitones, Names::octaves, Names::chordDensity})
            addMissing (kind, true);

        // Global voicings do not count on a chord track: the clip gets a voicing of its own even
        // with a global one attached. On other tracks, further down, a global voicing is enough.
        addMissing (Names::voicing, false);
    }
    else
    {
        if (sequence.isDetached())
        {
            sequence.createMissingModifiers (ctx);
        }
        else
        {
            addMissing (Names::pitch, true);

            // A bass line plays an octave below the chords.
            if (const auto octaves = addMissing (Names::octaves, true); octaves != 0)
                if (const auto motion = sequence.getAttachedMotionTransform (true).lock();
                    motion != nullptr && motion->getTypeName() == Names::bassFollow)
                    if (const auto transform = project.getTransform (octaves).lock())
                        transform->getProperties().set<int> (octaveKey, -1, ctx);

            addMissing (Names::voicing, true);
        }

        addMissing (Names::humanize, true);
    }

    addMissing (Names::velocity, true);

    // Comparing the uid lists catches every way the chain may have changed above, detaching and
    // global transforms included. The recompute takes the caller's context and not attachContext,
    // so it follows the caller's own notify and update flags.
    if (sequence.getAttachedTransformUids() != attachedBefore)
        sequence.recompute (ctx);
}

// Puts back what an earlier placing made. The detach is performed first, then the transforms
// return to the project and masters are bound again, and the sequence takes the recorded chain at
// the end, when everything in it is ready. removeEquipment takes these steps back and leaves the
// detach for last.
void Track::restoreEquipment (const ActionContext& ctx, NoteSequence& sequence, const Equipment& equipment)
{
    auto& project = arrangement.getProject();

    // Unbinding cleared the master transform's binding keys; the clip is the placed one holding the sequence.
    unsigned int clipUid = 0;
    // addClip writes the placement before it calls this, so the clip is found here; with the order
    // reversed, clipUid would stay 0 and the master transform would be bound to no clip.
    for (const auto& entry : clipMeta)
        if (const auto clip = arrangement.getClip (entry.first);
            clip != nullptr && clip->getNoteSequence() == &sequence)
            clipUid = entry.first;

    if (equipment.detaching != nullptr)
        equipment.detaching->perform();

    for (const auto& transform : equipment.made)
    {
        project.addTransform (ctx, transform);

        if (transform->getTypeName() == Transform::TypeNames::master)
        {
            auto& keys = transform->getProperties();
            keys.set<unsigned int> ("arrangementUid", arrangement.getUid(), ActionContext::allClear());
            keys.set<unsigned int> ("trackUid", getUid(), ActionContext::allClear());
            keys.set<unsigned int> ("clipUid", clipUid, ActionContext::allClear());
            // Comes after the three keys are written, so observation starts with the full binding
            // in place.
            transform->observe();
        }
    }

    sequence.replaceTransforms (ctx, equipment.chainAfter);
}

// Takes back what the placing made and leaves other transforms alone. The record still holds
// shared pointers to the removed transforms, which keeps them alive, and restoreEquipment can
// later put back the very same objects.
void Track::removeEquipment (const ActionContext& ctx, NoteSequence& sequence, const Equipment& equipment)
{
    const auto isMade = [&equipment] (const std::shared_ptr<Transform>& transform)
    { return std::find (equipment.made.begin(), equipment.made.end(), transform) != equipment.made.end(); };

    // Built from the chain before the placing and not from the present one, so a motion transform
    // that equipNoteSequence detached comes back. The check is needed even so: made also takes in
    // a master transform that was attached before the placing.
    std::list<std::shared_ptr<Transform>> chain;
    for (const auto& transform : equipment.chainBefore)
        if (!isMade (transform))
            chain.push_back (transform);

    for (const auto& transform : equipment.made)
        if (transform->getTypeName() == Transform::TypeNames::master)
            transform->unbind();

    sequence.replaceTransforms (ctx, chain);

    auto& project = arrangement.getProject();
    for (const auto& transform : equipment.made)
        project.removeTransform (ctx, transform);

    // Performed first when placing, so undone last, after the sequence has its earlier chain
    // again.
    if (equipment.detaching != nullptr)
        equipment.detaching->undo();
}

// Takes the clip off this track but leaves it in the arrangement, where it can be placed again.
// With a filled record the transforms made by the placing are withdrawn one by one; without it,
// the project is asked to remove the master transforms of this placement.
void Track::removeClip (const ActionContext& ctx, unsigned int clipUid, Equipment* equipment)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto clip = arrangement.getClip (clipUid);

    if (clip == nullptr || !hasClip (clipUid))
        return;

    auto* sequence = clip->getContentType() == Clip::noteSequenceContent ? clip->getNoteSequence() : nullptr;

    if (sequence != nullptr && equipment != nullptr && equipment->recorded)
        removeEquipment (innerContext (ctx), *sequence, *equipment);
    else
        arrangement.getProject().removeMasterTransforms (arrangement.getUid(), getUid(), clipUid);
    // Looked up anew because the transform work above ran since the first check.
    if (const auto placed = clipMeta.find (clipUid); placed != clipMeta.end())
    {
        // The index entries are found by the stored start and length, so they have to go before
        // the placement that holds those numbers is erased.
        unindexClip (clipUid, placed->second);
        clipMeta.erase (placed);
        arrangement.trackPlacementChanged (*this, clipUid, false);
    }

    stopObservingClip (clipUid);

    if (ctx.notify)
    {
        // The placement is gone by now, so notifyWatchers finds no span and searches the watches
        // by uid alone.
        notifyWatchers (clipUid, ClipWatches::Change::detached);
        notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o) { o->onClipDetached (*this, clipUid); });
    }
}

void Track::moveClip (const ActionContext& ctx, unsigned int clipUid, double start)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto it = clipMeta.find (clipUid);

    if (it == clipMeta.end())
        return;

    // The index is keyed by the start, so the clip leaves it under the old value and returns under
    // the new one. Changing the start first would strand the old entry, and getClipUids would then
    // list the clip twice.
    unindexClip (clipUid, it->second);
    it->second.timeInterval.start = start;
    indexClip (clipUid, it->second);

    if (ctx.notify)
    {
        notifyWatchers (clipUid, ClipWatches::Change::moved);
        notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o) { o->onClipMoved (*this, clipUid); });
    }
}

void Track::resizeClip (const ActionContext& ctx, unsigned int clipUid, double length)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto it = clipMeta.find (clipUid);

    if (it == clipMeta.end())
        return;

    // Same order as in moveClip: clipLengths and clipEnds still hold the old length, and the
    // entries could not be found once it is overwritten.
    unindexClip (clipUid, it->second);
    it->second.timeInterval.length = length;
    indexClip (clipUid, it->second);

    if (ctx.notify)
    {
        notifyWatchers (clipUid, ClipWatches::Change::resized);
        notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o) { o->onClipResized (*this, clipUid); });
    }
}

// Stores the offset, held at 0 or above, and returns how far the clip's content was delayed to
// make up for a negative one. Pulling the left edge of a clip at 4 with offset 1 out to 2 gives 1
// + 2 - 4 = -1: the stored offset is then 0, the clip is asked to delay its content by 1, and the
// result is 1, or 0 if the clip did not do so.
double Track::setContentOffset (const ActionContext& ctx, unsigned int clipUid, double offset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto clip = arrangement.getClip (clipUid);
    auto it = clipMeta.find (clipUid);

    if (clip == nullptr || it == clipMeta.end())
        return 0.0;

    it->second.contentOffset = std::max (offset, 0.0);

    auto delayed = 0.0;

    if (offset < 0.0)
    {
        if (clip->delayContent (-offset, innerContext (ctx)))
            delayed = -offset;

        if (ctx.notify)
            clip->notifyContentChanged();
    }

    if (ctx.notify)
    {
        notifyWatchers (clipUid, ClipWatches::Change::content);
        // Observers get the general notice first and the one about the offset after it.
        notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o) { o->onClipChanged (*this, clipUid); });
        notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o)
                                          { o->onClipContentOffsetChanged (*this, clipUid); });
    }

    return delayed;
}

//==============================================================================
bool Track::hasClip (unsigned int clipUid) const { return clipMeta.find (clipUid) != clipMeta.end(); }

// Returns a copy, which keeps its values when the clip is later moved or removed. The editing
// methods depend on this when they need the old placement.
std::optional<Track::ClipMeta> Track::getClipMeta (unsigned int clipUid) const
{
    auto it = clipMeta.find (clipUid);
    return it != clipMeta.end() ? std::optional<ClipMeta> (it->second) : std::nullopt;
}

// Gives 0 for a clip that is not on this track, which looks the same as a clip placed at 0; ask
// hasClip or getClipMeta where the difference matters.
double Track::getClipStart (unsigned int clipUid) const
{
    auto it = clipMeta.find (clipUid);
    return it != clipMeta.end() ? it->second.timeInterval.start : 0.0;
}

double Track::getClipLength (unsigned int clipUid) const
{
    auto it = clipMeta.find (clipUid);
    return it != clipMeta.end() ? it->second.timeInterval.length : 0.0;
}

double Track::getClipContentOffset (unsigned int clipUid) const
{
    auto it = clipMeta.find (clipUid);
    return it != clipMeta.end() ? it->second.contentOffset : 0.0;
}

// In order of start, with equal starts in order of uid, because clipsByStart sorts its pairs that
// way.
std::vector<unsigned int> Track::getClipUids() const
{
    std::vector<unsigned int> uids;
    uids.reserve (clipsByStart.size());

    for (const auto& entry : clipsByStart)
        uids.push_back (entry.second);

    return uids;
}

// Walks just the stretch of clipsByStart that can matter, and works on exact times without a grid.
// For 8 to 12 with a longest length of 4 the walk begins at 8 - 4 - 1 = 3. A clip from 5 to 9
// shares 1 with the range and is listed; one from 4 to 8 merely touches it, shares 0 and is left
// out.
std::vector<unsigned int> Track::getClipUidsOverlapping (double start, double end) const
{
    std::vector<unsigned int> uids;

    // Written as a negated comparison so that a bound that is not a number also gives an empty
    // result.
    if (clipLengths.empty() || !(end > start))
        return uids;

    // No clip starting before the longest length ahead of start reaches it; a tick of margin
    // keeps rounding from hiding one.
    const auto earliest = start - *clipLengths.rbegin() - 1.0;

    for (auto position = clipsByStart.lower_bound ({earliest, 0u});
         position != clipsByStart.end() && position->first < end; ++position)
    {
        const auto& interval = clipMeta.at (position->second).timeInterval;
        // A negative length counts as an empty clip at its start, which overlaps nothing.
        const auto clipEnd = std::max (interval.start + interval.length, interval.start);
        const auto from = std::max (start, interval.start);

        if (std::max (std::min (end, clipEnd), from) - from > 0.0)
            uids.push_back (position->second);
    }

    return uids;
}

// The neighbour in start order, whether or not the two clips touch. Gives 0 when the clip is not
// here or is the first one.
unsigned int Track::getClipUidBefore (unsigned int clipUid) const
{
    const auto placed = clipMeta.find (clipUid);

    if (placed == clipMeta.end())
        return 0;

    const auto position = clipsByStart.find ({placed->second.timeInterval.start, clipUid});
    return position != clipsByStart.begin() && position != clipsByStart.end() ? std::prev (position)->second : 0u;
}

// The counterpart of getClipUidBefore; 0 when the clip is not here or is the last one.
unsigned int Track::getClipUidAfter (unsigned int clipUid) const
{
    const auto placed = clipMeta.find (clipUid);

    if (placed == clipMeta.end())
        return 0;

    const auto position = clipsByStart.find ({placed->second.timeInterval.start, clipUid});
    return position != clipsByStart.end() && std::next (position) != clipsByStart.end() ? std::next (position)->second
                                                                                        : 0u;
}

// Has to be paired with an unindexClip that sees the same start and length. Lengths are held at 0
// or above so that the longest one, which getClipUidsOverlapping subtracts, cannot be negative.
void Track::indexClip (unsigned int clipUid, const ClipMeta& meta)
{
    clipsByStart.emplace (meta.timeInterval.start, clipUid);
    clipLengths.insert (std::max (meta.timeInterval.length, 0.0));
    clipEnds.insert (meta.timeInterval.start + meta.timeInterval.length);
}

void Track::unindexClip (unsigned int clipUid, const ClipMeta& meta)
{
    clipsByStart.erase ({meta.timeInterval.start, clipUid});

    // Erasing through an iterator takes out a single entry. With two clips of length 4, erasing by
    // value would drop both, and the longest length could come out too short.
    if (const auto length = clipLengths.find (std::max (meta.timeInterval.length, 0.0)); length != clipLengths.end())
        clipLengths.erase (length);

    // The end is computed by the same expression as in indexClip, so the two doubles match exactly
    // and the entry is found.
    if (const auto end = clipEnds.find (meta.timeInterval.start + meta.timeInterval.length); end != clipEnds.end())
        clipEnds.erase (end);
}

// For use after clipMeta was filled without indexClip, as deserialize does.
void Track::rebuildIndex()
{
    clipsByStart.clear();
    clipLengths.clear();
    clipEnds.clear();

    for (const auto& [uid, meta] : clipMeta)
        indexClip (uid, meta);
}

void Track::watch (ClipWatches::Watcher& watcher, const ClipWatches::Watch& watch)
{
    JUCE_ASSERT_MESSAGE_THREAD

    watches.set (watcher, watch);
}

void Track::stopWatching (ClipWatches::Watcher& watcher)
{
    JUCE_ASSERT_MESSAGE_THREAD

    watches.remove (watcher);
}

// Reads the placement as it stands, so the change has to be made before this is called. After a
// move it searches with the new span; after a removal there is no span.
void Track::notifyWatchers (unsigned int clipUid, ClipWatches::Change change)
{
    std::optional<std::pair<double, double>> span;

    if (const auto placed = clipMeta.find (clipUid); placed != clipMeta.end())
    {
        const auto& interval = placed->second.timeInterval;
        span.emplace (interval.start, std::max (interval.start + interval.length, interval.start));
    }

    // A watcher may change or end any watch while it is told, its own included.
    for (const auto& found : watches.find (clipUid, span))
        if (watches.holds (found))
            found.watcher->onWatchedClipChanged (*this, clipUid, change);
}

// The end is not part of a clip, so where one clip ends and another starts at 8, time 8 finds the
// later one. Where clips overlap, the first in clipMeta's order is returned; 0 means there is no
// clip at that time.
unsigned int Track::getClipUidAtTime (double time) const
{
    for (const auto& [uid, meta] : clipMeta)
        if (meta.timeInterval.start <= time && time < meta.timeInterval.start + meta.timeInterval.length)
            return uid;

    return 0;
}

// Compares snapped positions, unlike getClipUidsOverlapping. With a grid of 4, a query from 1 with
// length 7 becomes 0 to 8, and a clip at 7.9 snaps to 8 and so lies outside it. The result is in
// order of start.
std::vector<unsigned int> Track::getClipUidsInInterval (double start, double length, double grid) const
{
    const auto queryStart = snapToGrid (start, grid);
    const auto queryEnd = queryStart + snapToGrid (length, grid);

    std::vector<std::pair<unsigned int, double>> found;

    for (const auto& [uid, meta] : clipMeta)
    {
        const auto clipStart = snapToGrid (meta.timeInterval.start, grid);
        // The end is measured from the snapped start. On a grid of 4, a clip at 1 with length 5
        // becomes 0 to 4, while its plain end of 6 would have snapped to 8.
        const auto clipEnd = snapToGrid (clipStart + meta.timeInterval.length, grid);

        // The strict comparisons below leave out clips that merely touch the query. A clip that
        // snaps to no length has no inside, so covers is the one test that can find it.
        const auto covers = queryStart <= clipStart && queryEnd >= clipEnd;
        const auto startsInside = queryStart > clipStart && queryStart < clipEnd;
        const auto endsInside = queryEnd > clipStart && queryEnd < clipEnd;

        if (covers || startsInside || endsInside)
            found.emplace_back (uid, meta.timeInterval.start);
    }

    // Sorted by the unsnapped start, since clips that snap to the same line still have an order.
    std::stable_sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });

    std::vector<unsigned int> uids;
    uids.reserve (found.size());

    for (const auto& entry : found)
        uids.push_back (entry.first);

    return uids;
}

// clipEnds is sorted, so its last entry is the latest end, which need not belong to the clip that
// starts last. An empty track gives 0, and so does one whose clips end before 0.
double Track::getContentEnd() const { return clipEnds.empty() ? 0.0 : std::max (*clipEnds.rbegin(), 0.0); }

// Renders the unmuted note clips between start and start + length, with event times counted from
// start. A length of exactly -1 stands for no end, and the tests on end below have to keep that
// case apart.
void Track::addToMidiSequence (juce::MidiMessageSequence& sequence, float velocity, double start, double length) const
{
    const auto end = length == -1.0 ? -1.0 : start + length;
    juce::MidiMessageSequence scratch, added;
    bool anyClip = false;

    for (auto clipUid : getClipUids())
    {
        const auto clip = arrangement.getClip (clipUid);

        if (clip == nullptr || clip->isMuted())
            continue;

        const auto& meta = clipMeta.at (clipUid);
        const auto clipStart = meta.timeInterval.start;
        const auto clipLength = meta.timeInterval.length;

        if (clipStart + clipLength <= start || (end != -1.0 && clipStart >= end))
            continue;

        // The parts of the clip outside the window are cut away. For a window from 4 to 12, a clip
        // at 2 with length 12 loses 2 at each side: 8 are rendered from 2 further into its
        // content, and its events are moved by 2 + 2 - 4 = 0.
        const auto headCut = std::max (start - clipStart, 0.0);
        const auto tailCut = end != -1.0 ? std::max (clipStart + clipLength - end, 0.0) : 0.0;

        // What Clip::addToMidiSequence renders, with the placement at hand instead of searched for
        // among the arrangement's tracks once per clip.
        const auto* notes = clip->getNoteSequence();

        if (clip->getContentType() != Clip::noteSequenceContent || notes == nullptr
            || notes->getTransformedNotes().empty())
            continue;

        notes->addToMidiSequence (scratch, clipLength - headCut - tailCut, false, meta.contentOffset + headCut,
                                  velocity);

        // Each event goes in after every one at or before its time: the order a stable sort after
        // each clip gives, without sorting the whole track once per clip.
        for (const auto* event : scratch)
            added.addEvent (event->message, clipStart + headCut - start);

        // The scratch sequence is used again for the next clip; events left in it would be added
        // twice.
        scratch.clear();
        anyClip = true;
    }

    if (anyClip)
    {
        // An empty target can take over the events as they are, while one with events has them
        // merged in.
        if (sequence.getNumEvents() == 0)
            sequence.swapWith (added);
        else
            sequence.addSequence (added, 0.0);
    }

    // addEvent does not link note-ons to their note-offs, so the pairs are matched once here,
    // after the last insertion.
    sequence.updateMatchedPairs();
}

//==============================================================================
namespace
{
// For the later steps of an edit, which belong to the transaction that is already open.
ActionContext withoutNewTransaction (ActionContext ctx) noexcept
{
    ctx.newTransaction = false;
    return ctx;
}

/** The caller's context with notification and update on, for the edge splits of an edit: they are
    recorded exactly when the rest of the edit is, since undoing them apart would leave the lane half
    edited.
*/
ActionContext announced (ActionContext ctx) noexcept
{
    ctx.notify = true;
    ctx.update = true;
    return ctx;
}

bool contains (const std::vector<unsigned int>& uids, unsigned int uid)
{
    return std::find (uids.begin(), uids.end(), uid) != uids.end();
}

// Used as a length for everything from a time onwards. Adding an ordinary start to it rounds back
// to the same value and stays finite. It goes with a grid of 0, which snapToGrid leaves alone;
// dividing it by a grid below 1 would overflow to infinity.
constexpr auto untilTheEnd = std::numeric_limits<double>::max();
} // namespace

// Cuts the clip at the given time and returns the uid of the right part, or 0 when nothing was
// cut. The original is shortened to the left part and a copy becomes the right one. A clip at 4
// with length 8 and offset 1, split at 6, keeps a length of 2, and the copy goes to 6 with length
// 6. A detached copy gets offset 6 - 4 + 1 = 3, so its notes stay where they were; any other gets
// 0.
unsigned int Track::splitClipAt (double time, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (time < 0.0)
        return 0;

    const auto clipUid = getClipUidAtTime (time);
    const auto clip = arrangement.getClip (clipUid);

    if (clip == nullptr)
        return 0;

    const auto meta = clipMeta.at (clipUid);
    const auto start = meta.timeInterval.start;
    const auto end = start + meta.timeInterval.length;

    // A time on an edge is not a cut, and the start is compared with tolerance so that rounding
    // cannot leave a sliver. The interval edits can therefore ask for a split at both ends without
    // looking first.
    if (approximatelyEqual (time, start) || time <= start || time >= end)
        return 0;

    const auto* sequence = clip->getNoteSequence();
    const auto detached = sequence != nullptr && sequence->isDetached();

    const ScopedTransaction scope (getUndoManager(), "Track::splitClipAt");

    // The copy is made before the original is touched, so if no copy can be made the clip stays
    // whole.
    const auto copyUid = arrangement.copyClip (clip, ctx);

    if (copyUid == 0)
        return 0;

    setClipLength (clipUid, time - start, ctx);
    attachClip (copyUid, {time, end - time, detached ? time - start + meta.contentOffset : 0.0},
                withoutNewTransaction (ctx));
    return copyUid;
}

// The second split may cut the piece that the first one made. With a grid of 0, a clip from 0 to
// 16 and an interval from 4 to 8 give three pieces, and the middle one is returned.
std::vector<unsigned int> Track::splitAndGetClipUidsInInterval (double start, double length, double grid,
                                                                const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Track::splitAndGetClipUidsInInterval");

    splitClipAt (start, ctx);
    splitClipAt (start + length, ctx);
    return getClipUidsInInterval (start, length, grid);
}

// Splits at both edges first, so what lies outside the interval survives. What is left inside is
// deleted from the arrangement, not merely detached from the track, except for the uids in keep,
// which are looked up after the splits.
void Track::clearInterval (double start, double length, const std::vector<unsigned int>& keep, double grid,
                           const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Track::clearInterval");

    splitClipAt (start, announced (ctx));
    splitClipAt (start + length, announced (ctx));

    // The list of uids is made before the first deletion, so clips leaving the track do not
    // disturb the loop.
    for (auto clipUid : getClipUidsInInterval (start, length, grid))
        if (!contains (keep, clipUid))
            arrangement.deleteClip (clipUid, ctx);
}

// Leaves this track's placements alone. The copies exist in the arrangement and wait for the
// caller to attach them at the returned placements, whose starts count from the interval's start.
// A detached clip from 2 to 10 with offset 0, copied from 4 with length 4, gives start 0, length 4
// and offset 2.
std::vector<Track::ClipPlacement> Track::copyClipsInInterval (double start, double length, double grid,
                                                              const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Track::copyClipsInInterval");

    std::vector<ClipPlacement> placements;
    const auto end = start + length;

    for (auto clipUid : getClipUidsInInterval (start, length, grid))
    {
        const auto clip = arrangement.getClip (clipUid);

        if (clip == nullptr)
            continue;

        const auto copyUid = arrangement.copyClip (clip, ctx);

        if (copyUid == 0)
            continue;

        const auto meta = clipMeta.at (clipUid);
        const auto clipStart = meta.timeInterval.start;
        const auto clipEnd = clipStart + meta.timeInterval.length;
        const auto from = std::max (start, clipStart);

        // A detached sequence plays its own notes, so a copy cut at its head starts further into
        // them; any other follows the master track wherever it lies.
        const auto* sequence = clip->getNoteSequence();
        const auto headCut = sequence != nullptr && sequence->isDetached() ? from - clipStart : 0.0;

        placements.push_back ({copyUid, from - start, std::min (end, clipEnd) - from, meta.contentOffset + headCut});
    }

    return placements;
}

// Clears the target range and attaches the clips at time plus their relative start. The clips must
// not lie in that range themselves, as clearInterval is given nothing to keep and would delete
// them. Without placements it returns before clearing, so the target keeps its clips.
std::vector<unsigned int> Track::overwriteWithClips (const std::vector<ClipPlacement>& placements, double time,
                                                     double length, double grid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (length <= 0.0 || time < 0.0 || placements.empty())
        return {};

    const ScopedTransaction scope (getUndoManager(), "Track::overwriteWithClips");

    clearInterval (time, length, {}, grid, ctx);

    std::vector<unsigned int> attached;
    attached.reserve (placements.size());

    for (const auto& placement : placements)
    {
        attachClip (placement.clipUid, {time + placement.start, placement.length, placement.contentOffset}, ctx);
        attached.push_back (placement.clipUid);
    }

    return attached;
}

std::vector<unsigned int> Track::copyClipsInIntervalsAtTime (double start, double length, double targetTime,
                                                             double grid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A target before 0 would take no copy, so none is made.
    if (length <= 0.0 || start < 0.0 || targetTime < 0.0)
        return {};

    const ScopedTransaction scope (getUndoManager(), "Track::copyClipsInIntervalsAtTime");

    // The copies are made as an argument, before overwriteWithClips starts to clear, so a target
    // range that overlaps the source still receives the source as it was.
    return overwriteWithClips (copyClipsInInterval (start, length, grid, ctx), targetTime, length, grid, ctx);
}

// Pushes later clips to the right and puts the given ones into the gap. Take a clip at 10 with
// length 2 and one at 14 with length 4. Keeping their relative positions needs 14 + 4 - 10 = 8 of
// room and places them at time and time + 4; closing them up needs 2 + 4 = 6 and places them at
// time and time + 2.
void Track::insertClipsAt (const std::unordered_map<unsigned int, ClipSpan>& clipsToInsert, double time,
                           bool keepRelativePositions, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (clipsToInsert.empty())
        return;

    // The map has no useful order, so its entries are copied out and sorted by start, which the
    // span and the running position below depend on.
    std::vector<std::pair<unsigned int, ClipSpan>> ordered (clipsToInsert.begin(), clipsToInsert.end());
    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const auto& a, const auto& b) { return a.second.start < b.second.start; });

    const auto first = ordered.front().second.start;
    auto span = 0.0;

    // The room made reaches the latest end, which need not be the end of the latest-starting clip.
    for (const auto& [uid, clipSpan] : ordered)
        span =
            keepRelativePositions ? std::max (span, clipSpan.start + clipSpan.length - first) : span + clipSpan.length;

    const ScopedTransaction scope (getUndoManager(), "Track::insertClipsAt");

    // A clip moved within this lane leaves its old place first; attaching it again would keep that.
    for (const auto& entry : ordered)
        if (hasClip (entry.first))
            detachClip (entry.first, ctx);

    // Done once the inserted clips are off the track, so they are not pushed along with the
    // others.
    shiftClips (time, untilTheEnd, span, 0.0, ctx);

    auto position = time;

    for (const auto& [uid, clipSpan] : ordered)
    {
        const auto at = keepRelativePositions ? time + (clipSpan.start - first) : position;
        attachClip (uid, {at, clipSpan.length, clipSpan.contentOffset}, ctx);
        position = at + clipSpan.length;
    }
}

// Moves the clips of the interval by delta, and with them the later clips they would run into. A
// clip that lies across the start is split there, and its left part stays.
void Track::shiftClips (double start, double length, double delta, double grid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Track::shiftClips");

    // The same split as splitClipAt, so a detached clip's right part keeps its notes in place.
    splitClipAt (start, ctx);

    auto taken = getClipUidsInInterval (start, length, grid);
    auto end = start + length;

    // Widens the selection until the shifted clips reach nothing new. Shifting 0 to 4 by 2, with
    // clips at 0, 4 and 12 of length 4 and no grid: the first clip would reach 6, which takes in
    // the second; that one would reach 10, where there is nothing more, so the clip at 12 stays.
    for (;;)
    {
        auto reach = end;

        for (auto clipUid : taken)
            reach = std::max (reach, getClipStart (clipUid) + getClipLength (clipUid) + delta);

        if (approximatelyEqual (reach, end))
            break;

        auto widened = getClipUidsInInterval (start, reach - start, grid);

        // The start is fixed and the end can only grow, so an equal count means the same clips and
        // the search is over.
        if (widened.size() == taken.size())
            break;

        taken = std::move (widened);
        end = reach;
    }

    std::vector<std::pair<unsigned int, double>> latestFirst;
    latestFirst.reserve (taken.size());

    for (auto clipUid : taken)
        latestFirst.emplace_back (clipUid, getClipStart (clipUid));

    // The latest clip goes first. When shifting to the right, each clip then moves into space that
    // was already vacated and does not pass through its neighbour on the way.
    std::stable_sort (latestFirst.begin(), latestFirst.end(),
                      [] (const auto& a, const auto& b) { return a.second > b.second; });

    for (const auto& [clipUid, clipStart] : latestFirst)
        if (hasClip (clipUid))
            setClipStart (clipUid, clipStart + delta, ctx);
}

// A clip lying across the time is split by shiftClips, so just its right part moves.
void Track::shiftClipsFrom (double time, double amount, const ActionContext& ctx)
{
    shiftClips (time, untilTheEnd, amount, 0.0, ctx);
}

// Cuts the source range out of the track and places it at the destination. Starts are stored
// relative to the source, as placeMovedClips expects: with a source at 4 and a destination at 20,
// a clip at 6 is kept as 2 and lands at 22.
void Track::moveClipsInInterval (const IntervalMove& move, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (move.destinationStart < 0.0 || move.sourceStart < 0.0 || move.length <= 0.0
        || move.destinationStart == move.sourceStart)
        return;

    const ScopedTransaction scope (getUndoManager(), "Track::moveClipsInInterval");

    std::vector<ClipPlacement> placements;

    for (auto clipUid : splitAndGetClipUidsInInterval (move.sourceStart, move.length, move.grid, ctx))
    {
        const auto& meta = clipMeta.at (clipUid);
        placements.push_back (
            {clipUid, meta.timeInterval.start - move.sourceStart, meta.timeInterval.length, meta.contentOffset});
    }

    placeMovedClips (placements, move, ctx);
}

void Track::placeMovedClips (const std::vector<ClipPlacement>& placements, const IntervalMove& move,
                             const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Track::placeMovedClips");

    // The moved clips leave the track before the destination is cleared. Where source and
    // destination overlap, clearInterval would otherwise delete clips that are about to be placed.
    for (const auto& placement : placements)
        if (hasClip (placement.clipUid))
            detachClip (placement.clipUid, ctx);

    if (move.overwrite)
        clearInterval (move.destinationStart, move.length, {}, move.grid, ctx);

    for (const auto& placement : placements)
    {
        // What would fall before 0 is cut off. With at = -2, length 6 and offset 1 the clip is
        // attached at 0 with length 4 and offset 3, so the rest of its content keeps its time. A
        // clip that would end at 0 or earlier is not attached.
        const auto at = placement.start + move.destinationStart;

        if (at >= 0.0)
            attachClip (placement.clipUid, {at, placement.length, placement.contentOffset}, ctx);
        else if (placement.length + at > 0.0)
            attachClip (placement.clipUid, {0.0, placement.length + at, placement.contentOffset - at}, ctx);
    }
}

// The new clip takes over the start and length of the old one, while its content starts at offset
// 0.
void Track::replaceClip (unsigned int oldClipUid, unsigned int newClipUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only a clip of this lane is replaced, and only by another clip that exists: anything else
    // would delete a clip and put nothing in its place.
    if (oldClipUid == newClipUid || !hasClip (oldClipUid) || arrangement.getClip (newClipUid) == nullptr)
        return;

    // Both have to be read before the detach, after which the getters would give 0.
    const auto start = getClipStart (oldClipUid);
    const auto length = getClipLength (oldClipUid);

    const ScopedTransaction scope (getUndoManager(), "Track::replaceClip");

    detachClip (oldClipUid, ctx);
    arrangement.deleteClip (oldClipUid, withoutNewTransaction (ctx));

    // A clip dropped from elsewhere on this lane moves; attaching it again would keep its old place.
    if (hasClip (newClipUid))
        detachClip (newClipUid, withoutNewTransaction (ctx));

    attachClip (newClipUid, start, length, withoutNewTransaction (ctx));
}

//==============================================================================
void Track::observeClip (const std::shared_ptr<Clip>& clip)
{
    // The map holds weak pointers, so following a clip does not keep it alive.
    auto [it, inserted] = observedClips.try_emplace (clip->getUid(), clip);

    if (!inserted)
    {
        // The same object is followed already, and registering a second time is skipped.
        if (it->second.lock() == clip)
            return;

        // A different clip object under the same uid: leave the old one before following the new.
        stopObservingClip (clip->getUid());
        // stopObservingClip has erased the entry, so the iterator from above can no longer be used
        // and a new entry is made.
        observedClips.emplace (clip->getUid(), clip);
    }

    clip->addObserver (asClipObserver (*this));
}

void Track::stopObservingClip (unsigned int clipUid)
{
    auto it = observedClips.find (clipUid);

    if (it == observedClips.end())
        return;

    // A clip that is gone has nobody to unregister from; its entry is dropped all the same.
    if (auto clip = it->second.lock())
        clip->removeObserver (asClipObserver (*this));

    observedClips.erase (it);
}

// Does not go through stopObservingClip, which erases from the map that this loop walks.
void Track::stopObservingAllClips()
{
    for (auto& entry : observedClips)
        if (auto clip = entry.second.lock())
            clip->removeObserver (asClipObserver (*this));

    observedClips.clear();
}

// Passes a clip's change on to watchers and observers. While that runs, notifying turns away
// further content notices, so a listener that edits a clip in reply cannot send the notice round
// in circles.
void Track::onClipContentChanged (Clip& clip)
{
    if (notifying)
        return;

    // What the watchers recompute waits for the end of the notice: a clip recomputed then tells of
    // its own change in turn, which a notice still running here would drop.
    std::optional<UndoManager::ScopedBatch> batch;

    if (getUndoManager() != nullptr)
        batch.emplace (*getUndoManager());

    // Declared after batch and therefore destroyed before it: notifying is back to its old value
    // when the batch ends, and the changes announced by the held-back recomputes get through.
    const juce::ScopedValueSetter<bool> forwarding (notifying, true);
    const auto clipUid = clip.getUid();
    notifyWatchers (clipUid, ClipWatches::Change::content);
    notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o) { o->onClipChanged (*this, clipUid); });
}

void Track::onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                               const std::optional<std::any>& previousValue)
{
    notifyObservers<Track::Observer> ([&] (Track::Observer* o)
                                      { o->onTrackPropertyChanged (*this, key, value, previousValue); });
}

//==============================================================================
SerializedData Track::serialize() const
{
    SerializedData data;
    data.set (ModelKeys::type, std::string (ModelKeys::trackType));
    data.set (ModelKeys::uid, getUid());
    data.set (ModelKeys::properties, properties.serialize());

    // The factory document is written back as a whole; nothing in it is interpreted here.
    if (defaultTransformFactoryDocument.has_value())
        data.set (ModelKeys::defaultTransformFactory, *defaultTransformFactoryDocument);

    std::vector<SerializedData> attached;
    attached.reserve (clipMeta.size());

    for (const auto& [uid, meta] : clipMeta)
    {
        SerializedData entry;
        entry.set (ModelKeys::uid, uid);
        entry.set (ModelKeys::clipMetaData, meta.serialize());
        attached.push_back (std::move (entry));
    }

    data.set (ModelKeys::attachedClips, std::move (attached));
    return data;
}

// Replaces the track's content in two stages. This call reads the uid, the properties and the
// placements. The returned function starts observing the clips, announces them and runs the
// remaining link steps. The clips must be in the arrangement before this call, as a placement
// whose clip is not found is dropped. The function captures this, so the track has to be alive
// when it runs.
std::function<void()> Track::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopObservingAllClips();

    // The arrangement hears of the old placements while clipMeta still lists them; once it is
    // cleared their uids are lost.
    for (const auto& entry : clipMeta)
        arrangement.trackPlacementChanged (*this, entry.first, false);

    clipMeta.clear();
    clipsByStart.clear();
    clipLengths.clear();
    clipEnds.clear();

    // Without a uid the document is not read further: the track loses its clips but keeps its uid
    // and properties, and the returned function does nothing.
    if (!data.contains (ModelKeys::uid))
        return [] {};

    setId (data.get<unsigned int> (ModelKeys::uid, 0u));

    std::vector<std::function<void()>> linkSteps;

    const auto* propertiesDocument = data.getOptional<SerializedData> (ModelKeys::properties);
    linkSteps.push_back (properties.deserialize (SerializedData::orEmpty (propertiesDocument)));

    defaultTransformFactoryDocument.reset();

    if (const auto* factory = data.getOptional<SerializedData> (ModelKeys::defaultTransformFactory);
        factory != nullptr && factory->contains (ModelKeys::factoryTransforms))
        defaultTransformFactoryDocument = *factory;

    if (const auto* attached = data.getOptional<std::vector<SerializedData>> (ModelKeys::attachedClips))
    {
        linkSteps.reserve (linkSteps.size() + attached->size());

        for (const auto& entry : *attached)
        {
            // A damaged entry costs only itself; the placements after it are still read and linked.
            const auto* clipUid = entry.getOptional<unsigned int> (ModelKeys::uid);

            // A uid of 0 stands for no clip, and where two entries name the same clip the first
            // one counts.
            if (clipUid == nullptr || *clipUid == 0 || hasClip (*clipUid))
                continue;

            if (arrangement.getClip (*clipUid) == nullptr)
                continue;

            const auto* metaDocument = entry.getOptional<SerializedData> (ModelKeys::clipMetaData);
            auto& meta = clipMeta[*clipUid];
            linkSteps.push_back (meta.deserialize (SerializedData::orEmpty (metaDocument)));
        }
    }

    // The placements were written straight into clipMeta, so the sorted views are built in one go
    // now that the starts and lengths are known.
    rebuildIndex();

    for (const auto& entry : clipMeta)
        arrangement.trackPlacementChanged (*this, entry.first, true);

    return [this, steps = std::move (linkSteps)]
    {
        // The uids are copied first because a listener told below may place or remove clips, which
        // would upset a walk over clipMeta itself. For the same reason hasClip is asked again for
        // each one.
        std::vector<unsigned int> placedUids;

        for (const auto& entry : clipMeta)
            placedUids.push_back (entry.first);

        for (auto clipUid : placedUids)
        {
            if (auto clip = arrangement.getClip (clipUid); clip != nullptr && hasClip (clipUid))
            {
                observeClip (clip);
                notifyWatchers (clipUid, ClipWatches::Change::attached);
                notifyObservers<Track::Observer> ([this, clipUid] (Track::Observer* o)
                                                  { o->onClipAttached (*this, clipUid); });
            }
        }

        // Run in the order they were read, after the clips are announced. A step may be empty, and
        // calling an empty std::function throws.
        for (const auto& step : steps)
            if (step)
                step();
    };
}

} // namespace Quorel::Core::Sequencer
