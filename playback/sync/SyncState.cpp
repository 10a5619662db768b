/*
 * Copies a leader's master track to a follower as one message. On the leader, capture gathers the
 * transforms attached to the master clips, then serializes transforms, clips and track into three
 * JSON texts beside the selected scale. On the follower, apply parses and checks those texts, has
 * the Retargeter rewrite their uids, and only then deletes the old clips and deserializes the new
 * content. The deserialize calls return link steps, which run once all three parts exist. Global
 * transforms stay out on both sides, since each instance keeps its own.
 */
#include "playback/sync/SyncState.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace Quorel::Sync
{
namespace Keys = Core::Sequencer::ModelKeys;
using Core::Sequencer::SerializedData;

namespace
{
constexpr const char* attachedTransformsKey = "attachedTransforms";

// A uid that no longer resolves to a transform counts as global, so capture does not collect it.
bool isGlobalTransform (const Core::Sequencer::Project& project, unsigned int uid)
{
    const auto transform = project.getTransform (uid).lock();
    return transform == nullptr || transform->isGlobal();
}

/** A non-empty JSON text that reads as a document holding a list of documents under the key. */
std::optional<SerializedData> parseList (const std::string& text, const char* listKey)
{
    if (text.empty())
        return std::nullopt;

    auto document = SerializedData::fromJSON (text);

    // Guarantees the list to later steps: dropGlobalTransforms uses its pointer without a check.
    if (!document.has_value() || document->getOptional<std::vector<SerializedData>> (listKey) == nullptr)
        return std::nullopt;

    return document;
}

/** The leader never sends global transforms; one that claims to be global is not taken in, since it
    would join the follower's own global transforms.
*/
void dropGlobalTransforms (SerializedData& transformsDocument)
{
    auto* list = transformsDocument.getOptional<std::vector<SerializedData>> (Keys::transforms);

    list->erase (std::remove_if (list->begin(), list->end(),
                                 [] (const SerializedData& transform)
                                 {
                                     const auto* properties = transform.getOptional<SerializedData> (Keys::properties);
                                     // Without properties or without the flag, a transform counts
                                     // as not global and is kept.
                                     return properties != nullptr && properties->get<bool> (Keys::global, false);
                                 }),
                 list->end());
}
} // namespace

juce::MemoryBlock SyncState::capture (SyncHost& host)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* arrangement = host.getMainArrangement();
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (master == nullptr)
        return SyncMessage::encodeEmptyFullState();

    auto& project = host.getProject();
    const auto clipUids = master->getClipUids();

    // A set, so a transform shared by several clips is sent once: clips attaching {7, 3} and {3}
    // give 3, 7.
    std::set<unsigned int> transformUids;

    for (const auto clipUid : clipUids)
    {
        const auto clip = arrangement->getClip (clipUid);
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        // Such a clip adds no transforms, but its uid stays in clipUids and still goes to
        // serializeClips.
        if (sequence == nullptr)
            continue;

        for (const auto uid : sequence->getAttachedTransformUids())
            if (!isGlobalTransform (project, uid))
                transformUids.insert (uid);
    }

    SerializedData transformsDocument;
    std::vector<SerializedData> transforms;
    transforms.reserve (transformUids.size());

    for (const auto uid : transformUids)
        if (const auto transform = project.getTransform (uid).lock();
            transform != nullptr && transform->shouldSerialize())
            transforms.push_back (transform->serialize());

    transformsDocument.set (Keys::transforms, std::move (transforms));

    SerializedData clipsDocument;
    arrangement->serializeClips (clipsDocument, clipUids);
    // The serialized clips still list every attached uid. With 9 global, a list of [3, 9] becomes
    // [3], so no clip names a global transform that the message leaves out.
    clipsDocument = clipsDocument.transformed (
        [&project] (SerializedData& node)
        {
            if (auto* attached = node.getOptional<std::vector<unsigned int>> (attachedTransformsKey))
                attached->erase (std::remove_if (attached->begin(), attached->end(),
                                                 [&project] (unsigned int uid)
                                                 {
                                                     const auto transform = project.getTransform (uid).lock();
                                                     // Unlike isGlobalTransform, this leaves a uid that
                                                     // resolves to nothing in the list.
                                                     return transform != nullptr && transform->isGlobal();
                                                 }),
                                 attached->end());
        });

    return SyncMessage::encodeFullState (transformsDocument.toJSON(), clipsDocument.toJSON(),
                                         master->serialize().toJSON(), host.getSelectedScale());
}

bool SyncState::apply (SyncHost& host, Retargeter& retargeter, const SyncMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (message.type != SyncMessage::Type::fullState)
        return false;

    auto* arrangement = host.getMainArrangement();
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (master == nullptr)
        return false;

    try
    {
        auto transformsDocument = parseList (message.transforms, Keys::transforms);
        auto clipsDocument = parseList (message.clips, Keys::clips);
        auto trackDocument = message.track.empty() ? std::nullopt : SerializedData::fromJSON (message.track);

        if (!transformsDocument.has_value() || !clipsDocument.has_value() || !trackDocument.has_value())
            return false;

        // The leader's track must be a master track with a uid, or the follower would lose its own.
        const auto leaderMasterUid = trackDocument->get<unsigned int> (Keys::uid, 0u);
        const auto* trackProperties = trackDocument->getOptional<SerializedData> (Keys::properties);

        if (leaderMasterUid == 0 || trackProperties == nullptr || !trackProperties->get<bool> (Keys::isMaster, false))
            return false;

        dropGlobalTransforms (*transformsDocument);
        // Must come before the retarget calls: it maps the leader's track uid to the follower's.
        // With leader track 12 and follower track 5, the retargeted track has to carry uid 5,
        // which the check below confirms before anything is deleted.
        retargeter.setTrackUid (leaderMasterUid, master->getUid());

        auto transforms = retargeter.retarget (*transformsDocument);
        auto clips = retargeter.retarget (*clipsDocument);
        auto track = retargeter.retarget (*trackDocument);

        if (!transforms.has_value() || !clips.has_value() || !track.has_value()
            || track->get<unsigned int> (Keys::uid, 0u) != master->getUid())
            return false;

        // Everything is read: from here on the follower's track is replaced.
        constexpr Core::Sequencer::ActionContext unrecorded {.undoable = false};

        // The old clips go first, so the deserialized ones replace them instead of joining them.
        // The deletions are not undoable.
        for (const auto clipUid : master->getClipUids())
            arrangement->deleteClip (clipUid, unrecorded);

        auto& project = host.getProject();
        auto linkTransforms = project.deserializeTransforms (*transforms);
        auto linkClips = arrangement->deserializeClips (*clips, true);
        auto linkTrack = master->deserialize (*track);

        // Linking waits until transforms, clips and track have all been deserialized, so a link
        // step can find objects from any of the three. An empty function means there is nothing to
        // link.
        for (auto* link : {&linkTransforms, &linkClips, &linkTrack})
            if (*link)
                (*link)();
    }
    catch (const std::exception&)
    {
        return false;
    }

    // Reached only after the track was replaced; a refused message leaves the scale alone too.
    if (message.scale.has_value())
        host.selectScale (*message.scale);

    return true;
}

} // namespace Quorel::Sync
