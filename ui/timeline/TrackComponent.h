#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "state/Browse.h"
#include "state/create/CreateArrangementManager.h"
#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/ClipDropTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Base
{

/** The clip lane of one track: a block per clip at the track's times. On it the user adds a clip
    under a master-track chord, cuts clips with the cut tool, resizes the selected clips by an edge
    and drops clips (swap, replace, insert or place) or a MIDI recording. Every edit is one named
    undo step. The owning view is the lane's timeline. Message thread. */
class TrackComponent : public juce::SettableTooltipClient,
                       public virtual juce::Component,
                       public Utility::ClipDropTarget,
                       public Core::Sequencer::Track::Observer,
                       public State::Browse::Listener,
                       public State::CreateArrangementManager::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;
    using ClipHover = Utility::HoveredItem<ClipPtr>;

    enum class DropKind
    {
        Swap = 0,
        Replace = 1,
        Insert = 2,
        Place = 3
    };

    /** Where a dragged clip sits now: its own track and placement (all empty without a track). */
    struct ClipPlacement
    {
        ClipPtr clip;
        TrackPtr track;
        double start = 0.0, length = 0.0, contentOffset = 0.0;
    };

    /** What a drop at the current drag position would do. */
    struct DropInfo
    {
        ClipPtr anchorClip;
        std::vector<ClipPtr> clips;
        double dropTime = 0.0;
        float dragX = 0.0f, snappedX = 0.0f;
        Components::ClipComponent* targetClip = nullptr;
        bool fromThisArrangement = false, fromThisTrack = false, fromOneArrangement = false, fromOneTrack = false;
        bool noMotionTransforms = true, copy = false, moveAcrossTracks = false;
        DropKind kind = DropKind::Place;
        TrackPtr sourceTrack, laneTrack;
    };

    TrackComponent (Plugin::PluginAudioProcessor& processor, const TrackPtr& track, Utility::ITimeline& timeline,
                    ClipSelection* selectedClips, ClipHover* hoveredClip);
    ~TrackComponent() override;

    /** Whether the span fits the lane; may shorten the length. Only the eight-step limit refuses. */
    virtual bool fitsLaneLimit (double start, double& length);

    TrackPtr getTrack() const { return track.lock(); }
    int getNumClips() const noexcept { return (int) clipComponents.size(); }
    const std::list<std::unique_ptr<Components::ClipComponent>>& getClipComponents() const noexcept
    {
        return clipComponents;
    }
    void rebuildClips (bool notifyTimeline);
    /** 0 normal, 1 cut, 2 mute. */
    void setEditMode (int mode);
    int getEditMode() const noexcept { return editMode; }

    void setAcceptsDropsFromOtherArrangements (bool accepts) noexcept { acceptsDropsFromOtherArrangements = accepts; }
    void setChordDisplayOption (bool option) noexcept { chordDisplayOption = option; }
    void setLimitedToEightSteps (bool limited) noexcept { limitedToEightSteps = limited; }
    bool isLimitedToEightSteps() const noexcept { return limitedToEightSteps; }
    void setClipSetFrozen (bool frozen) noexcept { clipSetFrozen = frozen; }
    bool isMasterLane() const;
    Components::ClipComponent* findClipComponent (const ClipPtr& clip) const;
    juce::Rectangle<float> getAddClipArea() const noexcept { return addClipArea; }
    bool isDragOver() const noexcept { return dragOver; }

    // Gestures, also called by the mouse handlers.
    void splitClip (const ClipPtr& clip, float x);
    void startEdgeDragging (const juce::MouseEvent& event, Components::EdgeResizer* handle);
    bool isEdgeDragging() const noexcept { return edgeDragging; }

    // Drop analysis.
    std::vector<ClipPtr> getDraggedClips (const ClipPtr& anchor) const;
    DropInfo computeDropInfo (const ClipPtr& anchor, float dragX, float snappedX) const;
    bool isDropAllowed (const DropInfo& info) const;

    double getLengthInTicks() override;
    void timelineChanged (bool) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    bool isInterestedInClip (const ClipPtr&) override;
    void clipDragEnter (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void clipDragMove (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void clipDragExit (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void clipDropped (const ClipPtr&, juce::Point<int>, juce::Point<float>) override;
    void itemDropped (const SourceDetails&) override;

    void onClipAttached (Core::Sequencer::Track&, unsigned int) override;
    void onClipDetached (Core::Sequencer::Track&, unsigned int) override;
    void onClipChanged (Core::Sequencer::Track&, unsigned int) override;
    void onClipMoved (Core::Sequencer::Track&, unsigned int) override;
    void onClipResized (Core::Sequencer::Track&, unsigned int) override;
    void onClipContentOffsetChanged (Core::Sequencer::Track&, unsigned int clipUid) override;
    void selectedScaleChanged (State::Browse::ScalePtr) override;
    void onSectionsChanged (unsigned int arrangementUid) override;

protected:
    virtual std::unique_ptr<Components::ClipComponent> createClipComponent (const ClipPtr& clip);
    void paintDropPreview (juce::Graphics&);

    Plugin::PluginAudioProcessor& processor;

private:
    struct ClipSpan
    {
        double start = 0.0, length = 0.0;
    };

    bool isMainMasterLane() const;

    /** Rebuilds or lays out the lane once the open batch of edits ends. */
    void deferToBatchEnd();
    void layOutClip (const Core::Sequencer::Track& shown, Components::ClipComponent& box);
    void updateAddClipArea (float x);
    void addClipUnderMasterChord();
    void resizeSelectedClips (float x);
    void resolveEdgeOverlaps (const ClipPtr& clip, Core::Sequencer::Track& clipTrack);
    void endEdgeDrag();
    bool prefersClipOverGrid (const Components::ClipComponent& box, float dragX, float snappedX) const;
    bool hasClipStartingAt (double time) const;
    Components::ClipComponent* findClipComponentAt (float x) const;
    void swapClip (const ClipPtr& target, const ClipPtr& dragged);
    /** The clips a drop places, each with its span, in the order they are placed. */
    struct DroppedSpans
    {
        std::unordered_map<unsigned int, Core::Sequencer::Track::ClipSpan> placed;
        std::vector<unsigned int> order;
    };

    /** What a drop leaves for the selection: clips moved out of sight, and the clips moved. */
    struct DropOutcome
    {
        std::vector<ClipPtr> toDeselect, placedClips;
    };

    void dropClips (const DropInfo& info, double dropTime);
    void makeRoomForInsert (const DropInfo& info, const std::map<TrackPtr, std::vector<ClipPlacement>>& groups,
                            double delta, double dropTime, const Core::Sequencer::ActionContext& ctx);
    /** Places the source track's dragged clips, detached or copied, without attaching them yet. */
    DroppedSpans placeDroppedClips (const DropInfo& info, const Core::Sequencer::Track& destination,
                                    std::vector<ClipPlacement>& placements, double delta, double barTicks,
                                    DropOutcome& outcome, const Core::Sequencer::ActionContext& ctx);
    /** The uid of the copy, or 0 when the clip could not be copied. */
    unsigned int copyDroppedClip (const DropInfo& info, const Core::Sequencer::Track& destination, const ClipPtr& clip,
                                  const Core::Sequencer::ActionContext& ctx);
    void attachDroppedClips (const DropInfo& info, Core::Sequencer::Track& destination, DroppedSpans& spans,
                             double dropTime, const Core::Sequencer::ActionContext& ctx);
    void selectDroppedClips (const DropInfo& info, const std::vector<ClipPtr>& toDeselect);
    void dropRecording();
    /** The placed length of each dragged clip as a drop would give it, in start order. */
    std::vector<ClipPlacement> previewPlacements (const DropInfo& info) const;

    std::weak_ptr<Core::Sequencer::Track> track;
    std::list<std::unique_ptr<Components::ClipComponent>> clipComponents;
    bool dragOver = false;
    juce::Point<float> dragPosition, snappedDragPosition;
    std::weak_ptr<Core::Sequencer::Clip> draggedClip;
    bool edgeDragging = false, edgeDragFromLeft = false;
    float edgeDragStartX = 0.0f;
    std::unique_ptr<Core::Sequencer::ScopedTransaction> edgeDragTransaction;
    std::map<unsigned int, ClipSpan> edgeDragOrigins;
    std::unordered_map<unsigned int, TrackPtr> edgeDragHolders;
    ClipSelection* selectedClips;
    ClipHover* hoveredClip;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
        trackObserver;
    std::optional<
        Core::Sequencer::ScopedObserver<State::CreateArrangementManager::Observer, State::CreateArrangementManager>>
        sectionsObserver;
    std::shared_ptr<State::CreateArrangementManager> sections;
    bool acceptsDropsFromOtherArrangements = false, chordDisplayOption = false, limitedToEightSteps = false,
         clipSetFrozen = false;
    bool browseListening = false;

    // A batch of edits changed a clip: the boxes are looked over when it ends.
    bool rebuildAtBatchEnd = false;
    juce::Rectangle<float> addClipArea;
    int editMode = 0;
    juce::Image addClipIcon;
};

} // namespace Quorel::UI::Base
