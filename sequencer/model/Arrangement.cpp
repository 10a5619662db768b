#include "sequencer/model/Arrangement.h"

#include "sequencer/document/LinkSteps.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/actions/ArrangementAddClipAction.h"
#include "sequencer/model/actions/ArrangementAddSceneAction.h"
#include "sequencer/model/actions/ArrangementAddTrackAction.h"
#include "sequencer/model/actions/ArrangementAddTrackAtBeginAction.h"
#include "sequencer/model/actions/ArrangementRemoveClipAction.h"
#include "sequencer/model/actions/ArrangementRemoveSceneAction.h"
#include "sequencer/model/actions/ArrangementRemoveTrackAction.h"
#include "sequencer/model/actions/ArrangementReorderTrackAction.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/core/Chord.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Sequencer
{

namespace
{
ActionContext withoutNewTransaction (ActionContext ctx) noexcept
{
    ctx.newTransaction = false;
    return ctx;
}

constexpr ActionContext everything() noexcept { return {}; }

IObserver* asClipObserver (Arrangement& arrangement) noexcept
{
    return static_cast<IObserver*> (static_cast<Clip::Observer*> (&arrangement));
}

using LinkSteps::keepingAlive;
using LinkSteps::runInOrder;

constexpr auto masterTransformTypeName = "masterTransform";

} // namespace

//==============================================================================
Arrangement::Arrangement (Project& owner, unsigned int uid, UndoManager& undoManager,
                          const ArrangementOptions& options) :
    UidOwner<unsigned int> (uid),
    Undoable (&undoManager), project (owner), properties (&undoManager),
    propertiesObserver (std::make_unique<ScopedObserver<Arrangement, Properties>> (this, &properties))
{
    const auto quiet = ActionContext::allClear();
    properties.set (ModelKeys::name, options.name, quiet);
    properties.set (ModelKeys::identifier, options.identifier, quiet);
    properties.set (ModelKeys::serialize, options.serialize, quiet);
    properties.set (ModelKeys::applyMotionGlobalTransform, options.applyMotionGlobalTransform, quiet);
    properties.set (ModelKeys::nextSceneNumber, 1, quiet);
    properties.set (ModelKeys::boundScene, 0u, quiet);
}

Arrangement::~Arrangement()
{
    unregisterFromAllClips();
    scenes.clear();
    tracks.clear();
    releaseClips();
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

std::shared_ptr<Track> Arrangement::getTrack (unsigned int trackUid) const
{
    for (const auto& track : tracks)
        if (track->getUid() == trackUid)
            return track;

    return {};
}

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

unsigned int Arrangement::getTrackUidOfClip (unsigned int clipUid) const
{
    for (const auto& track : tracks)
        if (track->hasClip (clipUid))
            return track->getUid();

    return 0;
}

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

std::vector<std::shared_ptr<Track>> Arrangement::getTracksBetween (unsigned int uidA, unsigned int uidB) const
{
    std::vector<std::shared_ptr<Track>> result;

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

    return {};
}

std::shared_ptr<Scene> Arrangement::getScene (unsigned int sceneUid) const
{
    auto it = scenes.find (sceneUid);
    return it != scenes.end() ? it->second : nullptr;
}

double Arrangement::getSceneStart (unsigned int sceneUid) const
{
    const auto scene = getScene (sceneUid);
    return scene != nullptr ? scene->start : 0.0;
}

std::shared_ptr<Scene> Arrangement::getBoundScene() const
{
    const auto sceneUid = properties.get<unsigned int> (ModelKeys::boundScene, 0u);
    return sceneUid != 0 ? getScene (sceneUid) : nullptr;
}

std::string Arrangement::getIdentifier() const { return properties.get<std::string> (ModelKeys::identifier, {}); }

std::string Arrangement::getName() const { return properties.get<std::string> (ModelKeys::name, {}); }

bool Arrangement::shouldSerialize() const { return properties.get<bool> (ModelKeys::serialize, true); }

bool Arrangement::shouldApplyGlobalMotionTransform() const
{
    return properties.get<bool> (ModelKeys::applyMotionGlobalTransform, true);
}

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

    for (const auto& entry : ClipMap (clips))
        if (master == nullptr || !master->hasClip (entry.first))
            refresh (*entry.second);
}

//==============================================================================
unsigned int Arrangement::createTrackWith (const TrackOptions& options, unsigned int afterUid, bool atBegin,
                                           const ActionContext& ctx)
{
    if (options.isMaster && getMasterTrack() != nullptr)
        return 0;

    const auto trackUid = nextTrackUid++;

    // The new track's own settings belong to its creation: undoing the creation takes the whole
    // track away, so recording them separately would only leave empty undo steps behind.
    auto construction = ctx;
    construction.undoable = false;
    construction.newTransaction = false;

    auto track = std::make_shared<Track> (trackUid, *this, getUndoManager(), options, construction);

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

unsigned int Arrangement::createTrack (const TrackOptions& options, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return createTrackAfter (options, 0, ctx);
}

void Arrangement::deleteTrack (unsigned int trackUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::deleteTrack");

    const auto track = getTrack (trackUid);

    if (track == nullptr)
        return;

    for (const auto& entry : ClipMap (clips))
        if (track->hasClip (entry.first))
            deleteClip (entry.first, ctx);

    performAction (std::make_unique<ArrangementRemoveTrackAction> (ctx, *this, track), "Arrangement::deleteTrack");
}

void Arrangement::reorderTrack (const std::shared_ptr<Track>& track, unsigned int afterUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (track == nullptr || track->isMaster() || getTrack (track->getUid()) != track)
        return;

    const auto trackUid = track->getUid();
    const auto previousUid = getPreviousTrackUid (trackUid);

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

unsigned int Arrangement::createChordClip (const std::shared_ptr<MusicTheory::Chord>& chord, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (chord == nullptr)
        return 0;

    const auto clipUid =
        createClip ({Clip::noteSequenceContent, chord->getName (false).toStdString()}, {false, true}, ctx);

    if (auto* sequence = getClip (clipUid)->getNoteSequence())
        sequence->setFromChord (*chord, withoutNewTransaction (ctx));

    return clipUid;
}

void Arrangement::copyTransforms (NoteSequence& source, NoteSequence& target, const ActionContext& ctx)
{
    const std::list<std::uint32_t> sourceUids (source.getAttachedTransformUids());

    for (auto transformUid : sourceUids)
    {
        const auto transform = project.getTransform (transformUid).lock();

        // Master and global transforms come back when the copy is placed on a track.
        if (transform == nullptr || transform->getTypeName() == masterTransformTypeName || transform->isGlobal())
            continue;

        if (const auto copyUid = transform->duplicate (shouldSerialize(), ctx); copyUid != 0)
            target.attachTransform (copyUid, ctx);
    }
}

unsigned int Arrangement::copyClip (const std::shared_ptr<Clip>& clip, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (clip == nullptr || clip->getContentType() != Clip::noteSequenceContent || clip->getNoteSequence() == nullptr)
        return 0;

    auto& source = *clip->getNoteSequence();
    const auto detached = source.isDetached();
    const auto chord = source.isChord();

    const auto copyUid = createClip ({Clip::noteSequenceContent, clip->getName()}, {detached, chord}, ctx);
    const auto copy = getClip (copyUid);
    auto& target = *copy->getNoteSequence();

    // The steps below belong to the copy's creation; the caller's context decides whether they are
    // recorded, so an unrecorded copy (the clipboard's) leaves nothing in the history.
    const auto inner = withoutNewTransaction (ctx);

    if (chord)
    {
        if (const auto& value = source.getChord(); value.has_value() && *value != nullptr)
            target.setChord (**value, inner);
        else
        {
            std::vector<std::uint8_t> keys;

            for (const auto& note : source.getSortedNotes())
                keys.push_back (note->key);

            target.setChord (keys, inner);
        }

        copyTransforms (source, target, inner);

        const auto sourceNotes = source.getSortedNotes();
        const auto targetNotes = target.getSortedNotes();
        const auto defaultVelocity = (std::uint8_t) std::lround (project.getDefaultVelocity() * 127.0f);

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

        copyTransforms (source, target, inner);
    }

    copy->getProperties().set (ModelKeys::clipMute, clip->isMuted(), inner);

    // Announces the copy again, now with its content in place.
    performAction (std::make_unique<ArrangementAddClipAction> (inner, *this, copy), "Arrangement::copyClip");
    return copyUid;
}

void Arrangement::deleteClip (unsigned int clipUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::deleteClip");

    const auto clip = getClip (clipUid);

    if (clip == nullptr)
        return;

    for (const auto& track : TrackList (tracks))
        if (track->hasClip (clipUid))
            track->detachClip (clipUid, ctx);

    if (auto* sequence = clip->getNoteSequence())
        sequence->removeTransforms (ctx, true);

    performAction (std::make_unique<ArrangementRemoveClipAction> (ctx, *this, clip), "Arrangement::deleteClip");
}

void Arrangement::cleanupUnusedClips (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::cleanupUnusedClips");

    std::vector<unsigned int> orphaned;

    for (const auto& entry : clips)
    {
        const auto onTrack =
            std::any_of (tracks.begin(), tracks.end(),
                         [&] (const auto& track) { return track->getUid() != 0 && track->hasClip (entry.first); });

        if (!onTrack && !project.getClipClipboard().contains (getUid(), entry.first))
            orphaned.push_back (entry.first);
    }

    for (auto clipUid : orphaned)
        deleteClip (clipUid, ctx);

    if (!orphaned.empty())
        cleanupEmptyScenes (ctx);
}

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
    auto scene = std::make_shared<Scene> (Scene {sceneUid, start, length, name, this});
    performAction (std::make_unique<ArrangementAddSceneAction> (ctx, *this, std::move (scene)),
                   "Arrangement::createScene");
    return sceneUid;
}

void Arrangement::setBoundScene (unsigned int sceneUid, const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    properties.set (ModelKeys::boundScene, getScene (sceneUid) != nullptr ? sceneUid : 0u, ctx);
}

void Arrangement::cleanupEmptyScenes (const ActionContext& ctx)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ScopedTransaction scope (getUndoManager(), "Arrangement::cleanupEmptyScenes");

    const auto master = getMasterTrack();

    if (master == nullptr)
        return;

    std::vector<std::shared_ptr<Scene>> empty;

    for (const auto& entry : scenes)
        if (master->getClipUidsInInterval (entry.second->start, entry.second->length, 1.0).empty())
            empty.push_back (entry.second);

    for (const auto& scene : empty)
        performAction (std::make_unique<ArrangementRemoveSceneAction> (ctx, *this, scene), "Arrangement::deleteScene");
}

//==============================================================================
void Arrangement::registerOnClip (const std::shared_ptr<Clip>& clip)
{
    auto& registration = clipRegistrations[clip.get()];

    if (registration.clip.lock() != clip)
        registration = {clip, 0};

    clip->addObserver (asClipObserver (*this));
    ++registration.count;
}

void Arrangement::unregisterFromClip (Clip& clip)
{
    auto it = clipRegistrations.find (&clip);

    if (it == clipRegistrations.end())
        return;

    if (it->second.clip.lock().get() == &clip)
        for (int i = 0; i < it->second.count; ++i)
            clip.removeObserver (asClipObserver (*this));

    clipRegistrations.erase (it);
}

void Arrangement::unregisterFromAllClips()
{
    for (auto& entry : clipRegistrations)
        if (auto clip = entry.second.clip.lock())
            for (int i = 0; i < entry.second.count; ++i)
                clip->removeObserver (asClipObserver (*this));

    clipRegistrations.clear();
}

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

    tracks.push_front (track);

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

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, &track] (Arrangement::Observer* o)
                                                { o->onTrackDeleted (*this, track); });
}

void Arrangement::addScene (const ActionContext& ctx, const std::shared_ptr<Scene>& scene)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (scene == nullptr)
        return;

    const auto sceneUid = scene->uid;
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

    const auto sceneUid = scene->uid;
    scenes.erase (sceneUid);

    if (ctx.notify)
        notifyObservers<Arrangement::Observer> ([this, sceneUid] (Arrangement::Observer* o)
                                                { o->onSceneRemoved (*this, sceneUid); });
}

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

std::function<void()> Arrangement::deserialize (const SerializedData& data)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!data.contains (ModelKeys::uid))
        return [] {};

    setId (data.get<unsigned int> (ModelKeys::uid, 0u));

    unregisterFromAllClips();
    scenes.clear();
    tracks.clear();
    releaseClips();

    std::vector<std::function<void()>> steps;

    const auto* propertiesDocument = data.getOptional<SerializedData> (ModelKeys::properties);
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

        if (clipUid >= nextClipUid)
            nextClipUid = clipUid + 1;

        steps.push_back (keepingAlive (clip, std::move (step)));

        if (attachGlobals)
        {
            steps.push_back (
                [clip]
                {
                    if (auto* sequence = clip->getNoteSequence())
                        sequence->attachGlobalTransforms ({false, true, true, true});
                });
        }
    }

    return runInOrder (std::move (steps));
}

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

        if (scene->uid == 0)
            continue;

        largestUid = std::max (largestUid, scene->uid);
        scenes.try_emplace (scene->uid, std::move (scene));
    }

    if (largestUid >= nextSceneUid)
        nextSceneUid = largestUid + 1;

    return [] {};
}

} // namespace Quorel::Core::Sequencer
