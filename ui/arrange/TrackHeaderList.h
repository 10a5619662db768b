#pragma once

#include "ui/arrange/TrackHeader.h"
#include "ui/timeline/TrackDropTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <list>
#include <memory>

namespace Quorel::UI::Layout
{

/** The headers of the arranger's tracks below the master row, stacked top to bottom. Dropping a
    dragged header between two others moves its track there. Message thread. */
class TrackHeaderList : public juce::Component, public Utility::TrackDropTarget
{
public:
    using TrackPtr = TrackHeader::TrackPtr;

    TrackHeaderList (Plugin::PluginAudioProcessor& processor, const std::list<TrackPtr>& tracks,
                     Utility::SelectedItem<TrackPtr>* selectedTrack, Utility::HoveredItem<TrackPtr>* hoveredTrack,
                     TrackHeader::ClipSelection* selectedClips);
    ~TrackHeaderList() override;

    void setTracks (const std::list<TrackPtr>& tracks);
    const std::list<std::unique_ptr<TrackHeader>>& getHeaders() const noexcept { return headers; }
    /** The track after which a drop would place the dragged one; 0 when there is none. */
    unsigned int getDropTargetUid() const noexcept { return hasDropTarget ? dropTargetUid : 0; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    bool isInterestedInTrack (const TrackPtr&) override;
    void trackDragEnter (const TrackPtr&, juce::Point<int>) override;
    void trackDragMove (const TrackPtr&, juce::Point<int>) override;
    void trackDragExit (const TrackPtr&, juce::Point<int>) override;
    void trackDropped (const TrackPtr&, juce::Point<int>) override;
    std::shared_ptr<Core::Sequencer::Arrangement> getArrangement (std::uint32_t uid) override;

private:
    void clearDragState();
    bool targetIsMaster() const;

    Plugin::PluginAudioProcessor& processor;
    std::list<std::unique_ptr<TrackHeader>> headers;
    Utility::SelectedItem<TrackPtr>* selectedTrack;
    Utility::HoveredItem<TrackPtr>* hoveredTrack;
    TrackHeader::ClipSelection* selectedClips;
    bool isTrackDragActive = false;
    std::uint32_t dropTargetUid = 0;
    bool hasDropTarget = false;
    std::weak_ptr<Core::Sequencer::Track> draggedTrack;
};

} // namespace Quorel::UI::Layout
