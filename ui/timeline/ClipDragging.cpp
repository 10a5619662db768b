/*
 * Starts drag-and-drop operations for clips and for tracks. Both paths pack what is dragged into
 * an info object, turn it into a var as the drag description and hand it to the drag container
 * found around the source component. The track path first goes through makeTrackDragDescription,
 * whose empty result stops the drag before it starts.
 */
#include "ui/timeline/ClipDragging.h"

#include "sequencer/model/Arrangement.h"
#include "ui/timeline/DraggedItemInfo.h"
#include "ui/timeline/DraggedTrackInfo.h"

namespace Quorel::UI::Utility
{

void startDraggingClips (const std::shared_ptr<Core::Sequencer::Clip>& anchor,
                         const std::set<std::shared_ptr<Core::Sequencer::Clip>>& selection, juce::Component* source,
                         std::optional<juce::Point<int>> imageOffset, const juce::ScaledImage& dragImage,
                         bool isExternal)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (source);

    if (container == nullptr)
        return;

    // Only the horizontal offset travels in the description, 0 when none is given; the container
    // gets the full point for drawing the image.
    const DraggedItemInfo info (anchor, selection, imageOffset.has_value() ? (float) imageOffset->x : 0.0f, isExternal);
    // The false keeps clip drags inside JUCE's own windows, whereas track drags pass true here.
    container->startDragging (info.toVar(), source, dragImage, false, imageOffset.has_value() ? &*imageOffset : nullptr,
                              nullptr);
}

std::optional<DraggedTrackInfo>
makeTrackDragDescription (const std::shared_ptr<Core::Sequencer::Track>& anchor,
                          const std::vector<std::shared_ptr<Core::Sequencer::Track>>& tracks,
                          std::optional<juce::Point<int>> imageOffset)
{
    if (anchor == nullptr || anchor->isMaster())
        return std::nullopt;

    DraggedTrackInfo info;
    info.imageOffsetY = imageOffset.has_value() ? (float) imageOffset->y : 0.0f;
    // The anchor goes in first because the loop below compares against the front record.
    info.items.push_back ({anchor->getArrangement().getUid(), anchor->getUid()});

    for (const auto& track : tracks)
        if (track != nullptr && !track->isMaster())
        {
            const DraggedTrackInfo::Record record {track->getArrangement().getUid(), track->getUid()};

            // The anchor may also be in the list, so it is skipped here: anchor A with tracks {A,
            // B} gives the records A, B.
            if (!(record == info.items.front()))
                info.items.push_back (record);
        }

    return info;
}

void startDraggingTracks (const std::shared_ptr<Core::Sequencer::Track>& anchor,
                          const std::vector<std::shared_ptr<Core::Sequencer::Track>>& tracks, juce::Component* source,
                          std::optional<juce::Point<int>> imageOffset, const juce::ScaledImage& dragImage)
{
    if (source == nullptr)
        return;

    const auto info = makeTrackDragDescription (anchor, tracks, imageOffset);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (source);

    if (!info.has_value() || container == nullptr)
        return;

    container->startDragging (info->toVar(), source, dragImage, true, imageOffset.has_value() ? &*imageOffset : nullptr,
                              nullptr);
}

} // namespace Quorel::UI::Utility
