#pragma once

#include "ui/timeline/TrackComponent.h"

#include <functional>

namespace Quorel::UI::Components
{

/** The lane of one neo-Riemannian row. A chord dropped on its first step becomes the row's source:
    the Create sections write the source and its transformations anew. The lane takes clips from
    any arrangement, gives drag feedback only while empty, and shows a "DROP CHORDS" box then.
    Message thread. */
class RiemannianTrackComponent : public Base::TrackComponent
{
public:
    /** Drops further right than the first step do nothing. */
    static constexpr int sourceStepWidth = 80;

    RiemannianTrackComponent (Plugin::PluginAudioProcessor& processor, const TrackPtr& track,
                              Utility::ITimeline& timeline, ClipSelection* selectedClips, ClipHover* hoveredClip);

    /** Called after a drop on the first step (while the Create sections exist). */
    std::function<void()> onRowChanged;

    /** The placeholder box of an empty lane. */
    juce::Rectangle<float> getPlaceholderBounds() const;

    void paint (juce::Graphics&) override;
    bool isInterestedInClip (const ClipPtr&) override;
    void clipDragEnter (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void clipDragMove (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void clipDragExit (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void clipDropped (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;

private:
    /** The neo-Riemannian row 0..3 whose master track this lane shows, -1 when none. */
    int findRow() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiemannianTrackComponent)
};

} // namespace Quorel::UI::Components
