#pragma once

#include "playback/live/LivePlaybackEngine.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/widgets/IconToggle.h"

#include <cstdint>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** Plays one whole track through the live playback engine and shows whether that preview runs.
    A right-click makes the preview repeat until the toggle is clicked off. Message thread. */
class PlayToggle : public IconToggle,
                   public ::Quorel::Playback::LivePlaybackEngine::Observer,
                   public Core::Sequencer::Track::Observer,
                   public juce::Timer
{
public:
    /** Every owner asks for large icons, the 19 x 16 box; small ones take a 14 x 12 box. */
    PlayToggle (Plugin::PluginAudioProcessor& processor, bool largeIcons);

    /** Re-targets the toggle. A repeating preview of the previous track is stopped first. */
    void setTrack (std::uint32_t arrangementUid, std::uint32_t trackUid);

    bool isRepeating() const noexcept { return repeatPreview; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Sent by the live engine's timer on the message thread.
    void onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t trackUid, std::uint32_t clipUid,
                                int kind) override;
    void onClipAttached (Core::Sequencer::Track&, unsigned int clipUid) override;
    void timerCallback() override;

private:
    using EngineObserver = Core::Sequencer::ScopedObserver<PlayToggle, ::Quorel::Playback::LivePlaybackEngine>;
    using TrackObserver = Core::Sequencer::ScopedObserver<PlayToggle, Core::Sequencer::Track>;

    std::shared_ptr<Core::Sequencer::Track> findTrack() const;
    void toggleStateChanged();

    /** Shows a state without notification; it then counts as the state last acted on, so the
        next click or hover compares with what is shown. */
    void showState (bool on);

    Plugin::PluginAudioProcessor& processor;
    ::Quorel::Playback::LivePlaybackEngine& liveEngine;
    EngineObserver engineObserver;
    std::uint32_t arrangementUid = 0, trackUid = 0;
    std::unique_ptr<TrackObserver> trackObserver;
    bool lastToggleState = false;
    bool repeatPreview = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayToggle)
};

} // namespace Quorel::UI::Components
