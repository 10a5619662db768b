/*
 * Turns JUCE drag callbacks into clip hooks. Each callback resolves the drag description to a clip
 * of the current project through findDraggedClip, and calls its hook only when a clip was found.
 * The description carries uids, so the clip is looked up afresh on each callback.
 */
#include "ui/timeline/ClipDropTarget.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Project.h"
#include "ui/timeline/DraggedItemInfo.h"
#include "ui/timeline/ITimeline.h"

namespace Quorel::UI::Utility
{

ClipDropTarget::Found ClipDropTarget::findDraggedClip (const SourceDetails& details, bool requireUids) const
{
    const auto info = DraggedItemInfo::fromVar (details.description);

    if (timeline == nullptr || info.isExternal || info.items.empty())
        return {};

    const auto& first = info.items.front();

    // A uid of 0 counts as unset. The interest, enter and exit callbacks ask for this check; move
    // and drop leave the decision to the project lookup.
    if (requireUids && (first.arrangementUid == 0 || first.trackUid == 0 || first.clipUid == 0))
        return {};

    const auto* project = timeline->getProcessor().getProject();

    if (project == nullptr)
        return {};

    return {project->getClip (first.arrangementUid, first.trackUid, first.clipUid), info.imageOffsetX};
}

// Dereferences the timeline unchecked, so call it only after findDraggedClip returned a clip,
// which implies a timeline. With the mouse at x 120 and an offset of -30, x 90 is snapped; y stays
// the mouse's.
juce::Point<float> ClipDropTarget::snapped (const SourceDetails& details, float imageOffsetX) const
{
    return {timeline->snapXToGrid ((float) details.localPosition.x + imageOffsetX), (float) details.localPosition.y};
}

bool ClipDropTarget::isInterestedInDragSource (const SourceDetails& details)
{
    if (!DraggedItemInfo::isDraggedItemInfo (details.description))
        return false;

    const auto found = findDraggedClip (details, true);
    return found.clip != nullptr && isInterestedInClip (found.clip);
}

void ClipDropTarget::itemDragEnter (const SourceDetails& details)
{
    if (const auto found = findDraggedClip (details, true); found.clip != nullptr)
        clipDragEnter (found.clip, details.localPosition, snapped (details, found.imageOffsetX));
}

void ClipDropTarget::itemDragExit (const SourceDetails& details)
{
    if (const auto found = findDraggedClip (details, true); found.clip != nullptr)
        clipDragExit (found.clip, details.localPosition, snapped (details, found.imageOffsetX));
}

void ClipDropTarget::itemDragMove (const SourceDetails& details)
{
    if (const auto found = findDraggedClip (details, false); found.clip != nullptr)
    {
        // Unlike the other hooks, the move hook gets the unsnapped left edge of the image instead
        // of the mouse x, cut to whole pixels: 120 - 30.5 gives 89.
        const juce::Point<int> leftEdge ((int) ((float) details.localPosition.x + found.imageOffsetX),
                                         details.localPosition.y);
        clipDragMove (found.clip, leftEdge, snapped (details, found.imageOffsetX));
    }
}

void ClipDropTarget::itemDropped (const SourceDetails& details)
{
    if (const auto found = findDraggedClip (details, false); found.clip != nullptr)
        clipDropped (found.clip, details.localPosition, snapped (details, found.imageOffsetX));
}

} // namespace Quorel::UI::Utility
