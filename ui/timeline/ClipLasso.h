#pragma once

#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/TrackComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** What the pages share of a lasso over clip lanes. */
class ClipLasso
{
public:
    ClipLasso() = delete;

    using ClipSelection = ClipComponent::ClipSelection;

    /** Adds, once each, the visible clip blocks of the lane whose bounds in the coordinates of
        `relativeTo` have a positive size and intersect the area. */
    static void addClipsInArea (juce::Array<ClipComponent*>& results, const juce::Rectangle<int>& area,
                                Base::TrackComponent& lane, const juce::Component& relativeTo);

    /** Makes the shared selection hold exactly the clips of the lassoed blocks: removes the others
        first, then adds what is missing (nothing is added while the selection is locked). */
    static void makeSelectionMatch (ClipSelection& selection, const juce::SelectedItemSet<ClipComponent*>& lassoed);
};

} // namespace Quorel::UI::Components
