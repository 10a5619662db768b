/*
 * Collects the clip blocks under a lasso area and carries the lassoed set over to the shared clip
 * selection.
 */
#include "ui/timeline/ClipLasso.h"

#include <vector>

namespace Quorel::UI::Components
{

void ClipLasso::addClipsInArea (juce::Array<ClipComponent*>& results, const juce::Rectangle<int>& area,
                                Base::TrackComponent& lane, const juce::Component& relativeTo)
{
    if (area.isEmpty())
        return;
    for (const auto& block : lane.getClipComponents())
    {
        if (block == nullptr || !block->isVisible())
            continue;
        // Block bounds are relative to the lane, so they are converted before being compared with
        // the area. Blocks that merely touch its edge don't intersect it.
        const auto bounds = relativeTo.getLocalArea (&lane, block->getBounds());
        if (!bounds.isEmpty() && bounds.intersects (area))
            results.addIfNotAlreadyThere (block.get());
    }
}

void ClipLasso::makeSelectionMatch (ClipSelection& selection, const juce::SelectedItemSet<ClipComponent*>& lassoed)
{
    // Holding shared pointers keeps these clips alive while the selection changes; blocks whose
    // clip is already gone are skipped.
    std::vector<ClipComponent::ClipPtr> lassoedClips;
    for (auto* block : lassoed)
        if (auto clip = block != nullptr ? block->getClip() : nullptr)
            lassoedClips.push_back (std::move (clip));

    const auto isLassoed = [&lassoedClips] (const ClipComponent::ClipPtr& clip)
    { return std::find (lassoedClips.begin(), lassoedClips.end(), clip) != lassoedClips.end(); };

    // Loops over a copy, since removeItem changes the selection during the loop.
    const auto current = selection.getSelection();
    for (const auto& clip : current)
        if (!isLassoed (clip))
            selection.removeItem (clip, false);

    for (const auto& clip : lassoedClips)
        if (!selection.contains (clip))
            selection.addItem (clip, false);
}

} // namespace Quorel::UI::Components
