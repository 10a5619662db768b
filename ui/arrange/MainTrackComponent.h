#pragma once

#include "playback/Transport.h"
#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/arrange/MainTrackCombo.h"
#include "ui/arrange/TrackHeader.h"
#include "ui/arrange/scenes/SceneContainerComponent.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/DragTrackButton.h"
#include "ui/timeline/PlayheadComponent.h"
#include "ui/timeline/TrackViewTimeline.h"
#include "ui/widgets/HeaderComponent.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** The "Main Track" panel above every page: the main master track's lane with its scenes under a
    ruler and a playhead, the instrument chooser, play and link toggles, a drag button and the
    track menu, a clip lasso, and the live-sync role. The lane's zoom and horizontal scroll live in
    "arrange_main_zoom" and "arrange_main_scroll_x", shared with the arranger. Message thread. */
class MainTrackComponent : public Components::HeaderComponent,
                           public Core::Parameters::ParameterManager::Listener,
                           public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                           public juce::LassoSource<Components::ClipComponent*>,
                           public juce::ChangeListener,
                           public ::Quorel::Playback::Transport::Observer,
                           public juce::Timer
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;

    enum MenuItem
    {
        clearTrackId = 1,
        pasteChordId = 2,
        removeEmptySpacesId = 3,
        selectAllId = 4,
        leadId = 5,
        followId = 6,
        autoSyncId = 7
    };

    /** "Snap Division" item of grid value v (-4 to 0) is this plus v + 4. */
    static constexpr int snapDivisionBaseId = 300;

    MainTrackComponent (Plugin::PluginAudioProcessor& processor, const TrackPtr& masterTrack,
                        ClipSelection* selectedClips);
    ~MainTrackComponent() override;

    juce::PopupMenu buildPopUpMenu() const;
    void createPopUpMenu();
    void handleMenu (int result);
    bool hasEmptySpaces() const;

    /** Shows a menu and calls back with the chosen id; replaceable, since a menu needs a display. */
    std::function<void (juce::PopupMenu, std::function<void (int)>)> showMenu;

    Components::SceneContainerComponent& getSceneContainer() noexcept { return sceneContainer; }
    Components::MainTrackViewComponent& getTrackView() noexcept { return sceneContainer.getMainTrackView(); }
    Components::TrackViewTimeline& getRuler() noexcept { return ruler; }
    Components::ViewportWithScrollbar& getRulerViewport() noexcept { return rulerViewport; }
    Components::PlayheadComponent& getPlayhead() noexcept { return playhead; }
    Components::IconButton& getMenuButton() noexcept { return menuButton; }
    Components::PlayToggle& getPlayToggle() noexcept { return playToggle; }
    Components::DragTrackButton* getDragTrackButton() noexcept { return dragTrackButton.get(); }
    /** The master track's header that runs the menu's output and live-sync actions (not shown). */
    TrackHeader* getTrackMenu() noexcept { return trackMenu.get(); }
    bool hasLasso() const noexcept { return lasso.getParentComponent() == this; }
    bool isFollowingParameters() const noexcept { return followsParameters; }
    bool isPastePositionValid() const noexcept { return pastePositionValid; }
    double getPastePosition() const noexcept { return pastePosition; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void parameterChanged (const juce::String& id, float value) override;
    void onSelectionChanged (const ClipPtr&, bool) override { repaint(); }
    void onRunningStateChanged (bool running) override;
    void timerCallback() override;

    void findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Components::ClipComponent*>& getLassoSelection() override { return lassoSelection; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Places the playhead at the transport's position. */
    void placePlayhead();

private:
    bool isPanelEvent (const juce::MouseEvent&) const;
    void applyParameter (const juce::String& id, float value);
    void storeZoom();
    void setParameter (const char* id, float value);
    void visibleAreaChanged (int x);
    void layoutChanged();
    void scrollbarReleased();

    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<::Quorel::Playback::Transport::Observer, ::Quorel::Playback::Transport>
        transportObserver;
    Components::SceneContainerComponent sceneContainer;
    Components::TrackViewTimeline ruler;
    Components::ViewportWithScrollbar rulerViewport {false, true, {}};
    Components::PlayheadComponent playhead;
    Components::MainTrackCombo mainTrackCombo;
    Components::IconButton menuButton;
    std::unique_ptr<Components::DragTrackButton> dragTrackButton;
    std::unique_ptr<TrackHeader> trackMenu;
    juce::LassoComponent<Components::ClipComponent*> lasso;
    juce::SelectedItemSet<Components::ClipComponent*> lassoSelection;
    bool lassoActive = false;
    int lassoStartScrollX = 0;
    double pastePosition = 0.0;
    bool pastePositionValid = false;

    /** The live-sync state last painted. */
    juce::String shownLiveSync;
    ClipSelection* selectedClips;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    bool updatingView = false;
    bool applyingParameter = false;
    bool storingParameter = false;
    bool followsParameters = false;
    juce::VBlankAttachment vblank;
    int frameCounter = 0;
};

} // namespace Quorel::UI::Layout
