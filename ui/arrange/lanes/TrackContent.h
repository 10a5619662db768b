#pragma once

#include "state/selection/SelectedItem.h"
#include "ui/timeline/SyncedHoverable.h"
#include "ui/timeline/SyncedSelectable.h"
#include "ui/timeline/TrackComponent.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** One arranger lane: a clip lane that selects and hovers its track, shows the track's selected
    and hovered states and the clip edges, and draws a MIDI recording into its track live, while
    the recorder takes it. Message thread. */
class TrackContent : public Base::TrackComponent,
                     public Utility::SyncedSelectable<std::shared_ptr<Core::Sequencer::Track>>,
                     public Utility::SyncedHoverable<std::shared_ptr<Core::Sequencer::Track>>,
                     public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                     public Utility::HoveredItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                     public juce::Timer
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using TrackSelection = Utility::SelectedItem<TrackPtr>;
    using TrackHover = Utility::HoveredItem<TrackPtr>;

    static constexpr int laneHeight = 55;
    static constexpr int masterLaneHeight = 68;
    static constexpr int recordingRepaintMs = 20;

    TrackContent (Plugin::PluginAudioProcessor& processor, const TrackPtr& track, Utility::ITimeline& timeline,
                  TrackSelection* selectedTrack, TrackHover* hoveredTrack, ClipSelection* selectedClips,
                  ClipHover* hoveredClip);
    ~TrackContent() override;

    /** Whether the recorder is taking a recording into this lane's track. */
    bool isRecordingHere() const;
    /** The recorded notes as drawn: one rectangle per note-on, in this lane's coordinates. */
    std::vector<juce::Rectangle<float>> getRecordedNoteRectangles() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void timerCallback() override;

    /** A clip moved or changed its length: the lane and the view lay out again, once for all the
        changes of one edit when a layout request is installed (the list installs one). */
    void onClipMoved (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipResized (Core::Sequencer::Track&, unsigned int clipUid) override;
    std::function<void()> requestLayout;

    void onSelectionChanged (const ClipPtr& clip, bool selected) override;
    void onHoverItemChanged (const ClipPtr& clip) override;
    void onHoverItemChanged (const TrackPtr& hoveredTrack) override;

private:
    Utility::ITimeline& laneTimeline;
    std::weak_ptr<Core::Sequencer::Track> laneTrack;
    ClipSelection* clipSelection;
    std::optional<Core::Sequencer::ScopedObserver<Utility::MultiSelectedItem<ClipPtr>::Observer, ClipSelection>>
        clipSelectionObserver;
    std::optional<Core::Sequencer::ScopedObserver<Utility::HoveredItem<ClipPtr>::Observer, ClipHover>>
        hoveredClipObserver;
};

} // namespace Quorel::UI::Layout
