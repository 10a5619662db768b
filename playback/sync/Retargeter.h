#pragma once

#include "sequencer/document/SerializedData.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Project;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Sync
{

/** Maps a leader's track, clip and transform uids onto fresh uids of the follower for as long as
    one connection lasts, so a leader object keeps its follower uid from message to message.
    Message thread.
*/
class Retargeter
{
public:
    /** Each map holds at most this many uids; a message that would need more is refused. */
    static constexpr size_t maxMappedUids = 65536;

    Retargeter (Core::Sequencer::Project& project, Core::Sequencer::Arrangement& arrangement);

    /** Kind "track", "clip" or "transform"; an unmapped uid takes the next uid of that counter.
        Nothing for another kind or a full map.
    */
    std::optional<unsigned int> mapUid (unsigned int uid, std::string_view kind);

    /** Whether the uids are mapped into this arrangement. */
    bool mapsInto (const Core::Sequencer::Arrangement& other) const noexcept { return &other == &arrangement; }

    /** Makes uid map to a follower uid of kind "track" (the follower's master track). */
    void setTrackUid (unsigned int leaderUid, unsigned int followerUid);

    /** A copy with every uid reference rewritten: "uid" of typed nodes, "attachedTransforms",
        "attachedClips", "trackUid", "clipUid" and "arrangementUid". Nothing when a map ran full.
    */
    std::optional<Core::Sequencer::SerializedData> retarget (const Core::Sequencer::SerializedData& document);

private:
    using UidMap = std::unordered_map<unsigned int, unsigned int>;

    Core::Sequencer::Project& project;
    Core::Sequencer::Arrangement& arrangement;
    UidMap trackUids, clipUids, transformUids;
};

} // namespace Quorel::Sync
