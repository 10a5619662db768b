/*
 * Turns mouse, wheel, pinch, timer, parameter and model events into one scrolled and zoomed layout
 * of tracks. Input arrives through the overridden callbacks, and the private helpers hit-test it,
 * convert it and pass zoom and scroll values to and from the parameters. The track, clip and scene
 * selections come from outside through the constructor, so a change made here is seen by other
 * holders of the same objects. Content lists, viewports and observers are members whose
 * declaration order sets their lifetimes, so moving a member can change the order of teardown.
 */
#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"
#include "ui/arrange/TrackHeader.h"
#include "ui/arrange/TrackHeaderList.h"
#include "ui/arrange/lanes/TrackContentList.h"
#include "ui/arrange/lanes/TrackViewViewport.h"
#include "ui/arrange/scenes/SceneHeaderList.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/ITimeline.h"
#include "ui/timeline/PlayheadComponent.h"
#include "ui/timeline/TrackViewTimeline.h"
#include "ui/timeline/WheelAccumulator.h"
#include "ui/widgets/ExtensibleHeader.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** The arranger: the bar ruler, the scene row, the main master track and the other tracks of the
    main arrangement, each a header beside a lane, in five viewports that scroll together. It
    zooms by Ctrl + wheel, pinch and the scrollbar's thumb handles, keeps its zoom and horizontal
    scroll in "arrange_main_zoom" and "arrange_main_scroll_x", follows the playhead while playing,
    selects clips with a lasso and creates a scene over the selected master chords from a
    placeholder in the scene row. Message thread. */
class ArrangerTrackViewComponent : public Utility::ITimeline,
                                   public Core::Parameters::ParameterManager::Listener,
                                   public Utility::HoveredItem<std::shared_ptr<Core::Sequencer::Track>>::Observer,
                                   public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                                   public juce::Timer,
                                   public juce::LassoSource<Components::ClipComponent*>,
                                   public juce::ChangeListener,
                                   public Core::Sequencer::Arrangement::Observer,
                                   public juce::SettableTooltipClient,
                                   public virtual juce::Component
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ScenePtr = std::shared_ptr<Core::Sequencer::Scene>;
    using TrackSelection = Utility::SelectedItem<TrackPtr>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;
    using SceneSelection = Utility::MultiSelectedItem<ScenePtr>;

    // The ids start above 0 because a JUCE popup menu reports 0 when it is dismissed without a
    // choice. The values are written out, so adding or reordering entries does not shift the
    // others.
    enum MenuItem
    {
        deleteTrackId = 1,
        clearTrackId = 2,
        renameTrackId = 5,
        pasteChordId = 9
    };

    // Sizes are in JUCE's logical pixels, as component bounds are, so display scaling is not part
    // of them.
    static constexpr int headerColumnWidth = 188;
    static constexpr int rulerHeight = 17;
    static constexpr int sceneRowHeight = 20;
    static constexpr int masterRowHeight = 68;
    static constexpr int rowGap = 3;
    // The two limits span a factor of 20, since 4.0 / 0.2 = 20.
    static constexpr float minimumZoom = 0.2f;
    static constexpr float maximumZoom = 4.0f;
    static constexpr const char* createSceneTooltip = "Create new scene from selected chords";

    // The three selections are kept as raw pointers, so they have to stay alive for as long as
    // this component uses them.
    ArrangerTrackViewComponent (Plugin::PluginAudioProcessor& processor, TrackSelection* selectedTrack,
                                ClipSelection* selectedClips, SceneSelection* selectedScenes);
    ~ArrangerTrackViewComponent() override;

    /** Deletes the selected track; the page wires it. */
    std::function<void()> onDeleteTrack;
    /** Shows a menu and calls back with the chosen id; replaceable, since a menu needs a display. */
    std::function<void (juce::PopupMenu, std::function<void (int)>)> showMenu;

    void refreshTracks();
    void setEditTool (int tool);
    int getEditTool() const noexcept { return editTool; }

    /** The range a scene made from the selected master chords would cover. */
    struct SceneCandidate
    {
        // Tick 0 is a real position, so a start of 0.0 does not mean "no range"; only valid tells
        // the two apart. A fresh candidate is 0.0 to 0.0 with valid false.
        double start = 0.0, end = 0.0;
        bool valid = false;
    };
    // Returns a reference to the stored candidate, so a caller that holds on to it sees later
    // updates; copy it to keep a snapshot.
    const SceneCandidate& getSceneCandidate() const noexcept { return sceneCandidate; }
    void updateSceneCandidate();
    /** The x at which a tick time is drawn in this view. */
    float getScreenX (double ticks) const;

    // Returns the menu by value and leaves the component unchanged, so its entries can be
    // inspected without a display. Showing it is the job of showMenu, and the chosen id goes to
    // handleMenu.
    juce::PopupMenu buildPopUpMenu (bool onHeader, bool isMaster) const;
    void handleMenu (int result);

    TrackViewViewport& getTimelineViewport() noexcept { return timelineViewport; }
    TrackViewViewport& getSceneHeaderViewport() noexcept { return sceneHeaderViewport; }
    TrackViewViewport& getMasterContentViewport() noexcept { return masterContentViewport; }
    TrackViewViewport& getSlaveHeaderViewport() noexcept { return slaveHeaderViewport; }
    TrackViewViewport& getSlaveContentViewport() noexcept { return slaveContentViewport; }
    Components::TrackViewTimeline& getRuler() noexcept { return ruler; }
    SceneHeaderList& getSceneHeaderList() noexcept { return sceneHeaderList; }
    TrackContentList& getMasterContentList() noexcept { return masterContentList; }
    TrackContentList& getSlaveContentList() noexcept { return slaveContentList; }
    TrackHeaderList& getSlaveHeaderList() noexcept { return slaveHeaderList; }
    // Null while no master header exists, unlike the neighbouring accessors, which return
    // references to members.
    TrackHeader* getMasterHeader() noexcept { return masterHeader.get(); }
    Components::PlayheadComponent& getPlayhead() noexcept { return playhead; }
    juce::LassoComponent<Components::ClipComponent*>& getLasso() noexcept { return lasso; }
    int getContentWidth() const noexcept { return contentWidth; }
    juce::Rectangle<int> getMasterArea() const noexcept { return masterArea; }
    // Check this before reading getPastePosition, because 0.0 is both the initial value and a real
    // position at the very start.
    bool isPastePositionValid() const noexcept { return pastePositionValid; }
    double getPastePosition() const noexcept { return pastePosition; }

    // ITimeline
    double getLengthInTicks() override;
    void timelineChanged (bool) override;
    void refreshLayout() override;

    void onSceneAdded (Core::Sequencer::Arrangement&, unsigned int) override;
    void onSceneRemoved (Core::Sequencer::Arrangement&, unsigned int) override;
    void onSceneChanged (Core::Sequencer::Arrangement&, unsigned int) override;
    void onHoverItemChanged (const TrackPtr&) override;
    void onSelectionChanged (const ClipPtr&, bool) override;
    void onSelectionGestureFinished() override;
    void parameterChanged (const juce::String& id, float value) override;
    void timerCallback() override;
    // JUCE delivers change messages asynchronously and merges those still pending. Three quick
    // changes can arrive as one call, so rely on the current state and not on the number of calls.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The lasso component calls this again as the drag resizes it, and the area is in the
    // coordinates of the lasso's parent.
    void findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                               const juce::Rectangle<int>& area) override;
    // Handed out by mutable reference because the lasso component writes the selection itself
    // while dragging.
    juce::SelectedItemSet<Components::ClipComponent*>& getLassoSelection() override { return lassoSelection; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    // The scale factor is a ratio, where 1.0 means no change, while applyZoomDelta takes a
    // difference, where 0 means no change. The two cannot be passed on to each other unconverted.
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    // JUCE calls this after the child components have painted, so what is drawn here lies above
    // the viewports, whereas paint lies beneath them.
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void showArrangement();
    void addViewports();
    void linkViewportScrolling();
    void connectScrollbarZoom();
    void connectPlayheadDrag();
    void addSceneHeaders();
    void styleDecorations();
    bool isChildControlEvent (const juce::MouseEvent&) const;
    bool isLoopAreaPress (const juce::MouseEvent&) const;
    bool isInSceneCandidate (juce::Point<int> position) const;
    // Gives two results: the track as the return value, and through onHeader whether the header
    // side was hit.
    TrackPtr findRowTrack (const juce::MouseEvent&, bool& onHeader) const;
    void storeScrollX (int x);
    void storeZoom();
    // Values travel as float, which holds whole numbers exactly only up to 16,777,216; a larger
    // scroll offset would be rounded.
    void setParameter (const char* id, float value);
    void applyZoomDelta (float delta, const juce::MouseEvent&);
    void applyParameter (const juce::String& id, float value);
    // Takes quarter notes, while getScreenX takes ticks, so a position has to be converted before
    // it moves from one to the other.
    juce::Rectangle<int> getPlayheadBounds (double quarterNotes) const;
    void openContextMenu (bool onHeader, bool isMaster);

    TrackSelection* selectedTrack;
    Utility::HoveredItem<TrackPtr> hoveredTrack;
    // Declared after hoveredTrack, so it is destroyed first and lets go while the observed item
    // still exists. Being optional, it can be filled after the member initialisers have run.
    std::optional<
        Core::Sequencer::ScopedObserver<Utility::HoveredItem<TrackPtr>::Observer, Utility::HoveredItem<TrackPtr>>>
        hoveredTrackObserver;
    ClipSelection* selectedClips;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipSelectionObserver;
    SceneSelection* selectedScenes;
    // Each content component is declared before the viewport that follows it, so the viewport is
    // destroyed first and does not outlive what it shows.
    Components::TrackViewTimeline ruler;
    TrackViewViewport timelineViewport;
    double lastLoopEnd = 0.0;
    SceneHeaderList sceneHeaderList;
    TrackViewViewport sceneHeaderViewport;
    Components::ExtensibleHeader headerBackground;
    juce::Rectangle<int> masterArea;
    std::unique_ptr<TrackHeader> masterHeader;
    TrackContentList masterContentList;
    TrackViewViewport masterContentViewport;
    TrackHeaderList slaveHeaderList;
    TrackViewViewport slaveHeaderViewport;
    TrackContentList slaveContentList;
    TrackViewViewport slaveContentViewport;
    Components::PlayheadComponent playhead;
    int contentWidth = 0;
    // Starts below zero, so the first real position, even 0.0, differs from it.
    double playheadPosition = -1.0;
    bool wasPlaying = false;
    Utility::WheelAccumulator wheelAccumulator;
    float magnifyAccumulator = 0.0f;
    int editTool = 0;
    juce::LassoComponent<Components::ClipComponent*> lasso;
    // Holds raw pointers that do not keep clip components alive, so an entry dangles once its
    // component is deleted. Declared after the content lists, the set is gone before they are.
    juce::SelectedItemSet<Components::ClipComponent*> lassoSelection;
    float lassoStartScrollX = 0.0f;
    bool lassoActive = false;
    // These flags are plain bools without synchronisation, so they are meaningful only on the
    // message thread.
    bool zooming = false;
    bool applyingParameter = false;
    bool storingParameter = false;
    SceneCandidate sceneCandidate;
    juce::Image plusImage;
    double pastePosition = 0.0;
    bool pastePositionValid = false;
    // Declared last and so destroyed first: arrangement callbacks end before the members they
    // could touch are torn down. Keep new members above it.
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Arrangement::Observer, Core::Sequencer::Arrangement>>
        arrangementObserver;
};

} // namespace Quorel::UI::Layout
