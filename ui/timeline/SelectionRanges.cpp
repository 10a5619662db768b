/*
 * Extends a multi-selection from its anchor to a clicked clip or scene. Both functions form the
 * time span that covers the two items, add whatever the arrangement finds in that span, then move
 * the anchor to the clicked item and finish the gesture once.
 */
#include "ui/timeline/SelectionRanges.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

#include <algorithm>

namespace Quorel::UI::Utility
{
using Core::Sequencer::Clip;
using Core::Sequencer::Scene;

namespace
{
template <typename Item>
void addAlone (MultiSelectedItem<Item>& selection, const Item& item)
{
    selection.addItem (item, false);
    selection.setAnchor (item);
    selection.finishSelectionGesture();
}
} // namespace

void selectClipRange (MultiSelectedItem<std::shared_ptr<Clip>>& selection, const std::shared_ptr<Clip>& clip)
{
    auto& arrangement = clip->getArrangement();
    const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (clip->getUid()));

    if (track == nullptr)
        return;

    const auto& anchorValue = selection.getAnchor();

    if (!anchorValue.has_value() || *anchorValue == nullptr)
    {
        addAlone (selection, clip);
        return;
    }

    // Takes its own shared pointer, so the anchor item stays alive while the selection is changed
    // below.
    const auto anchor = *anchorValue;

    if (&anchor->getArrangement() != &arrangement)
        return;

    const auto anchorTrack = arrangement.getTrack (arrangement.getTrackUidOfClip (anchor->getUid()));

    if (anchorTrack == nullptr)
    {
        addAlone (selection, clip);
        return;
    }

    const double clipStart = track->getClipStart (clip->getUid());
    const double anchorStart = anchorTrack->getClipStart (anchor->getUid());
    const double start = std::min (clipStart, anchorStart);
    // Reaches to the later end of the two, whichever was clicked first. An anchor at 1920 and a
    // clicked clip at 0, both 960 long, give the span 0 to 2880.
    const double end = std::max (clipStart + track->getClipLength (clip->getUid()),
                                 anchorStart + anchorTrack->getClipLength (anchor->getUid()));

    // Walks the tracks from the anchor's to the clip's; a uid that no longer resolves to a clip is
    // passed over.
    for (const auto& between : arrangement.getTracksBetween (anchorTrack->getUid(), track->getUid()))
        for (const auto uid : between->getClipUidsInInterval (start, end - start, 0.0))
            if (auto found = arrangement.getClip (uid))
                selection.addItem (found, false);

    selection.setAnchor (clip);
    selection.finishSelectionGesture();
}

void selectSceneRange (MultiSelectedItem<std::shared_ptr<Scene>>& selection, const std::shared_ptr<Scene>& scene)
{
    const auto& anchorValue = selection.getAnchor();

    if (!anchorValue.has_value() || *anchorValue == nullptr)
    {
        addAlone (selection, scene);
        return;
    }

    const auto anchor = *anchorValue;

    // A scene outside an arrangement has nothing to search, so it leaves the selection and the
    // anchor as they were.
    if (anchor->arrangement != scene->arrangement || scene->arrangement == nullptr)
        return;

    const double start = std::min (anchor->start, scene->start);
    const double end = std::max (anchor->getEnd(), scene->getEnd());

    for (const auto uid : scene->arrangement->getScenesInInterval (start, end - start, 0.0))
        if (auto found = scene->arrangement->getScene (uid))
            selection.addItem (found, false);

    selection.setAnchor (scene);
    selection.finishSelectionGesture();
}

} // namespace Quorel::UI::Utility
