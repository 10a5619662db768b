#pragma once

#include "playback/Transport.h"
#include "playback/live/LivePlaybackEngine.h"
#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/timeline/ClipComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The block of one chord clip: its chord name and degree, coloured by how many of its notes lie
    outside the scale and by whether it sits on the main master track. While the chord previews or
    plays under the transport a wash runs across it from the left. */
class ChordComponent : public ClipComponent,
                       private juce::Timer,
                       public ::Quorel::Playback::LivePlaybackEngine::Observer,
                       public ::Quorel::Playback::Transport::Observer,
                       public juce::SettableTooltipClient,
                       public Core::Parameters::ParameterManager::Listener
{
public:
    ChordComponent (Plugin::PluginAudioProcessor& processor, const ClipPtr& clip, ClipSelection* selection,
                    ClipHover* hover, bool keepVisibleWhileDragging);
    ~ChordComponent() override;

    static constexpr const char* menuItemDeleteChord = "Delete Chord";
    static constexpr int deleteChordId = 9;
    static constexpr int timerInterval = 33;

    void setIsOnMainMasterTrack (bool isOnMain);
    void setDisplayOption (bool compact);
    void setShowCloseButtonOnHover (bool shouldShow) noexcept { showCloseButtonOnHover = shouldShow; }

    /** The context menu: "Delete Chord" on chords of the detection arrangement, none elsewhere. */
    std::optional<juce::PopupMenu> buildPopUpMenu() const;
    /** Builds the menu and shows it inside the editor. */
    void createPopUpMenu();
    void handleMenu (int result);

    /** The name as the block shows it: a root spelled both ways keeps its sharp spelling. */
    static juce::String shownChordName (const juce::String& name);

    /** The fill of the block for its lane and scale fit. */
    juce::Colour getFillColour() const;
    int getOutsideScaleLevel() const noexcept { return outsideScaleLevel; }
    float getProgress() const noexcept { return progress; }
    bool isPreviewAnimating() const noexcept { return previewAnimating; }
    bool isFollowingTransport() const noexcept { return followingTransport; }
    const juce::String& getChordName() const noexcept { return chordName; }
    ScrollableLabel& getChordNameLabel() noexcept { return chordNameLabel; }
    ScrollableLabel& getDegreeLabel() noexcept { return degreeLabel; }

    void deleteButtonPressed() override;
    void onClipContentChanged (Core::Sequencer::Clip&) override;
    void onChordChanged (Core::Sequencer::NoteSequence&) override {}
    void onSlaveChordChanged (Core::Sequencer::NoteSequence&) override;
    void onTransformedChordChanged (Core::Sequencer::NoteSequence&) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;
    void onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t trackUid, std::uint32_t clipUid,
                                int kind) override;
    void onRunningStateChanged (bool running) override;
    void parameterChanged (const juce::String& id, float value) override;

private:
    void applyBassInversionOption();
    bool isOnDetectionArrangement() const;
    void updateChordDisplay (Core::Sequencer::NoteSequence& sequence);
    void setChordNameText (const juce::String& text);
    void startPreviewTimer();
    void fillShape (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize) const;

    bool isOnMainMasterTrack = false;
    bool showCloseButtonOnHover = false;
    bool displayOption = false;
    int outsideScaleLevel = 0;
    bool previewAnimating = false;
    bool transportRunning = false;
    bool followingTransport = false;
    float progress = 0.0f;
    ScrollableLabel chordNameLabel, degreeLabel;
    juce::String chordName;
    bool showBassInversion = false;
    bool pointerOver = false;
    Core::Sequencer::ScopedObserver<::Quorel::Playback::LivePlaybackEngine::Observer,
                                    ::Quorel::Playback::LivePlaybackEngine>
        liveRegistration;
    Core::Sequencer::ScopedObserver<::Quorel::Playback::Transport::Observer, ::Quorel::Playback::Transport>
        transportRegistration;
};

} // namespace Quorel::UI::Components
