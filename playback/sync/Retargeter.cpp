/*
 * Rewrites the uids in a leader's serialized document so that they name objects of the follower.
 * retarget walks a copy of the document and passes the references it finds to mapUid, which
 * repeats an earlier answer or draws a fresh uid from the arrangement's or the project's counter.
 * The maps live as long as the object, so later documents meet the same answers.
 */
#include "playback/sync/Retargeter.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"

#include <string>
#include <vector>

namespace Quorel::Sync
{
namespace Keys = Core::Sequencer::ModelKeys;
using Core::Sequencer::SerializedData;

namespace
{
constexpr const char* transformKind = "transform";
constexpr const char* attachedTransformsKey = "attachedTransforms";
constexpr const char* trackUidKey = "trackUid";
constexpr const char* clipUidKey = "clipUid";
constexpr const char* arrangementUidKey = "arrangementUid";
} // namespace

Retargeter::Retargeter (Core::Sequencer::Project& projectToUse, Core::Sequencer::Arrangement& arrangementToUse) :
    project (projectToUse), arrangement (arrangementToUse)
{
}

std::optional<unsigned int> Retargeter::mapUid (unsigned int uid, std::string_view kind)
{
    UidMap* map = nullptr;

    if (kind == Keys::trackType)
        map = &trackUids;
    else if (kind == Keys::clipType)
        map = &clipUids;
    else if (kind == transformKind)
        map = &transformUids;
    else
        return std::nullopt;

    // Looked up before the size check, so a full map still answers for the uids it holds. If
    // leader track 7 was given 41, a later mention of track 7 gives 41 again and the counter is
    // left alone.
    if (const auto found = map->find (uid); found != map->end())
        return found->second;

    if (map->size() >= maxMappedUids)
        return std::nullopt;

    unsigned int mapped = 0;

    if (map == &trackUids)
        mapped = arrangement.takeNextTrackUid();
    else if (map == &clipUids)
        mapped = arrangement.takeNextClipUid();
    else
        mapped = project.takeNextTransformUid();

    map->emplace (uid, mapped);
    return mapped;
}

void Retargeter::setTrackUid (unsigned int leaderUid, unsigned int followerUid) { trackUids[leaderUid] = followerUid; }

std::optional<SerializedData> Retargeter::retarget (const SerializedData& document)
{
    bool failed = false;

    const auto map = [this, &failed] (unsigned int& uid, std::string_view kind)
    {
        if (const auto mapped = mapUid (uid, kind))
            uid = *mapped;
        else
            failed = true;
    };

    // The walk may meet a reference before the object it names: whichever comes first draws the
    // uid, and the other finds it in the map.
    auto result = document.transformed (
        [&] (SerializedData& node)
        {
            const auto* type = node.getOptional<std::string> (Keys::type);

            if (auto* uid = node.getOptional<unsigned int> (Keys::uid); uid != nullptr && type != nullptr)
                if (const auto mapped = mapUid (*uid, *type))
                    *uid = *mapped;

            if (auto* transforms = node.getOptional<std::vector<unsigned int>> (attachedTransformsKey))
                for (auto& uid : *transforms)
                    map (uid, transformKind);

            if (auto* clips = node.getOptional<std::vector<SerializedData>> (Keys::attachedClips))
                for (auto& clip : *clips)
                    if (auto* uid = clip.getOptional<unsigned int> (Keys::uid))
                        map (*uid, Keys::clipType);

            if (auto* uid = node.getOptional<unsigned int> (trackUidKey))
                map (*uid, Keys::trackType);

            if (auto* uid = node.getOptional<unsigned int> (clipUidKey))
                map (*uid, Keys::clipType);

            // The document lands in one known arrangement, so its uid is written directly; a node
            // without the key does not gain one.
            if (node.contains (arrangementUidKey))
                node.set (arrangementUidKey, arrangement.getUid());
        });

    // A partly rewritten copy would mix leader uids with follower uids, so it is dropped whole;
    // the uids mapped on the way stay mapped.
    if (failed)
        return std::nullopt;

    return result;
}

} // namespace Quorel::Sync
