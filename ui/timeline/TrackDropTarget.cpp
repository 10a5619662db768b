/*
 * Turns JUCE's drag callbacks into calls on the track hooks. The drag description carries only
 * uids, so each callback looks its tracks up afresh instead of holding a pointer between events.
 * Interest is judged over the whole list, while enter, move, exit and drop act on the first item
 * and do nothing when it does not resolve.
 */
#include "ui/timeline/TrackDropTarget.h"

#include "ui/timeline/DraggedTrackInfo.h"

namespace Quorel::UI::Utility
{

TrackDropTarget::TrackPtr TrackDropTarget::findTrack (std::uint32_t arrangementUid, std::uint32_t trackUid)
{
    const auto arrangement = getArrangement (arrangementUid);
    return arrangement != nullptr ? arrangement->getTrack (trackUid) : nullptr;
}

TrackDropTarget::TrackPtr TrackDropTarget::findFirstTrack (const SourceDetails& details)
{
    const auto info = DraggedTrackInfo::fromVar (details.description);

    if (info.items.empty())
        return nullptr;

    return findTrack (info.items.front().arrangementUid, info.items.front().trackUid);
}

bool TrackDropTarget::isInterestedInDragSource (const SourceDetails& details)
{
    if (!DraggedTrackInfo::isDraggedTrackInfo (details.description))
        return false;

    // An item whose arrangement is not found gives a null track here, so an override of
    // isInterestedInTrack has to cope with null. The first refusal turns down the whole drag.
    for (const auto& item : DraggedTrackInfo::fromVar (details.description).items)
        if (!isInterestedInTrack (findTrack (item.arrangementUid, item.trackUid)))
            return false;

    return true;
}

void TrackDropTarget::itemDragEnter (const SourceDetails& details)
{
    if (const auto track = findFirstTrack (details))
        trackDragEnter (track, details.localPosition);
}

void TrackDropTarget::itemDragMove (const SourceDetails& details)
{
    if (const auto track = findFirstTrack (details))
        trackDragMove (track, details.localPosition);
}

void TrackDropTarget::itemDragExit (const SourceDetails& details)
{
    if (const auto track = findFirstTrack (details))
        trackDragExit (track, details.localPosition);
}

void TrackDropTarget::itemDropped (const SourceDetails& details)
{
    if (const auto track = findFirstTrack (details))
        trackDropped (track, details.localPosition);
}

} // namespace Quorel::UI::Utility
