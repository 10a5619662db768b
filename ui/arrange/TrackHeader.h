#pragma once

#include "playback/Transport.h"
#include "processor/parameters/ButtonAttachment.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"
#include "ui/timeline/SyncedHoverable.h"
#include "ui/timeline/SyncedSelectable.h"
#include "ui/widgets/ComponentFader.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/LinkToggle.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::Sync
{
class SyncManager;
}

namespace Quorel::UI::Layout
{

/** The header of one arranger track row: its name, link, solo and mute controls, for a user
    track the arm and record controls, and the track menu. A header can be dragged to reorder the
    tracks, and a double-click on the name renames the track. Message thread. */
class TrackHeader : public Utility::SyncedSelectable<std::shared_ptr<Core::Sequencer::Track>>,
                    public Utility::SyncedHoverable<std::shared_ptr<Core::Sequencer::Track>>,
                    public Core::Sequencer::Track::Observer,
                    public ::Quorel::Playback::Transport::Observer,
                    public juce::Timer,
                    public juce::SettableTooltipClient
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using ClipSelection = Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>;

    enum MenuItem
    {
        deleteTrackId = 1,
        clearTrackId = 2,
        removeEmptySpacesId = 3,
        selectAllId = 4,
        renameTrackId = 5,
        leadId = 6,
        followId = 7,
        autoSyncId = 8
    };

    /** The "None" item of the output-channel menu; channels n are this plus n. */
    static constexpr int outputChannelBaseId = 100;
    /** "DAW" of the output-device menu; device i is this plus 1 plus i. */
    static constexpr int outputDeviceBaseId = 200;

    TrackHeader (Plugin::PluginAudioProcessor& processor, const TrackPtr& track,
                 Utility::SelectedItem<TrackPtr>* selectedTrack, Utility::HoveredItem<TrackPtr>* hoveredTrack,
                 ClipSelection* selectedClips);
    ~TrackHeader() override;

    bool isMasterTrack() const;
    bool isUserTrack() const;
    bool hasEmptySpaces() const;

    /** The track menu; the output sub-menus use the ids above. */
    juce::PopupMenu buildPopUpMenu (bool isMaster) const;
    /** Builds the menu and shows it on the editor. */
    void createPopUpMenu (bool isMaster);
    void handleMenu (int result);

    /** Asks an Ok/Cancel question; the answer is 1 for Ok. Replaceable so that tests answer. */
    std::function<void (const juce::String& title, const juce::String& message, std::function<void (int)>)>
        askToConfirm;

    /** The rename dialog: the name is set only on Ok with a text that is not blank. */
    static void renameTrack (Plugin::PluginAudioProcessor& processor, const TrackPtr& track);
    /** Sets the track's name in one "Rename Track" step; a blank text keeps the old name. */
    static bool applyRename (Plugin::PluginAudioProcessor& processor, const TrackPtr& track, const juce::String& text);
    /** Deletes every clip of the main master track in one "Clear Track" step. */
    static void clearMainTrack (Plugin::PluginAudioProcessor& processor);

    /** Shown on the main track while the leader's main track is over the live-sync frame limit. */
    static constexpr const char* tooLargeToShareText = "Main track too large to share";

    /** The live-sync state the main track shows: "Leader", "Follower", that the main track is too
        large to share, or nothing when disconnected.
    */
    static juce::String describeLiveSync (const Sync::SyncManager* sync);

    Components::IconToggle& getArmToggle() noexcept { return armToggle; }
    Components::IconToggle& getRecordButton() noexcept { return recordButton; }
    Components::IconButton& getMenuButton() noexcept { return menuButton; }
    Components::IconToggle& getSoloToggle() noexcept { return soloToggle; }
    Components::IconToggle& getMuteToggle() noexcept { return muteToggle; }
    Components::LinkToggle& getLinkToggle() noexcept { return *linkToggle; }
    bool isDraggingHeader() const noexcept { return isDragging; }

    /** Starts a drag of the track; replaceable, since a drag needs a real mouse. */
    std::function<void (const TrackPtr&, const juce::Image&, juce::Point<int>)> startDrag;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void onHoverItemChanged (const TrackPtr& item) override;
    void onTrackPropertyChanged (Core::Sequencer::Track&, const std::string& key, const std::any&,
                                 const std::optional<std::any>&) override;
    void onRunningStateChanged (bool playing) override;
    void timerCallback() override;

private:
    /** The track while it is still in its arrangement, else empty. */
    TrackPtr liveTrack() const;
    void armClicked();
    void handleLead();
    void handleFollow();

    Plugin::PluginAudioProcessor& processor;
    std::weak_ptr<Core::Sequencer::Track> track;
    ClipSelection* selectedClips;
    std::unique_ptr<Components::LinkToggle> linkToggle;
    Components::IconToggle soloToggle, muteToggle;
    std::unique_ptr<ButtonAttachment> soloAttachment, muteAttachment;
    Components::IconToggle armToggle, recordButton;
    std::optional<Components::ComponentFader> armFader, recordFader;
    /** The main track's live-sync state last painted. */
    juce::String shownLiveSync;
    Components::IconButton menuButton;
    Core::Sequencer::ScopedObserver<::Quorel::Playback::Transport::Observer, ::Quorel::Playback::Transport>
        transportObserver;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
        trackObserver;
    juce::VBlankAttachment vblank;
    int frameCounter = 0;
    bool isDragging = false;
    juce::Point<int> mouseDownPosition;
};

} // namespace Quorel::UI::Layout
