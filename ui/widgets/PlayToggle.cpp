/*
 * Turns clicks into play and stop requests to the live engine and follows the engine's reports to
 * show what runs. lastToggleState holds the state last acted on, so toggleStateChanged() reacts to
 * real changes only. The timer starts once the engine reports this track and then polls for the
 * end. repeatPreview makes onLivePlaybackChanged() start the track again when it stops.
 */
#include "ui/widgets/PlayToggle.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "ui/style/HeaderArtwork.h"

namespace Quorel::UI::Components
{
namespace
{
constexpr int timerHz = 10;

IconImages playIcons (bool large)
{
    // Height precedes width, and the stop icon is the on image because it shows while playing.
    return {large ? 16 : 12, large ? 19 : 14, Style::HeaderArtwork::stopIcon(), Style::HeaderArtwork::playIcon()};
}
} // namespace

PlayToggle::PlayToggle (Plugin::PluginAudioProcessor& owner, bool largeIcons) :
    IconToggle (playIcons (largeIcons)), processor (owner), liveEngine (owner.getLivePlaybackEngine()),
    engineObserver (this, &liveEngine)
{
    setClickingTogglesState (true);
    onClick = [this]
    {
        // Clicking off cancels the repeat; clicking on keeps one armed by an earlier right-click.
        if (!getToggleState())
            repeatPreview = false;
    };
    onStateChange = [this] { toggleStateChanged(); };
}

// Looks the track up afresh by uid and gives null if the project, the arrangement or the track is
// gone.
std::shared_ptr<Core::Sequencer::Track> PlayToggle::findTrack() const
{
    auto* project = processor.getProject();
    auto arrangement = project != nullptr ? project->getArrangement (arrangementUid) : nullptr;
    return arrangement != nullptr ? arrangement->getTrack (trackUid) : nullptr;
}

void PlayToggle::setTrack (std::uint32_t newArrangementUid, std::uint32_t newTrackUid)
{
    // A repeat left set would restart the preview on the new track once the old one stops.
    if (repeatPreview && (getToggleState() || isTimerRunning()))
        liveEngine.requestStop (true);
    repeatPreview = false;

    arrangementUid = newArrangementUid;
    trackUid = newTrackUid;
    trackObserver.reset();

    // A uid of 0 means no target, so nothing is observed.
    if (arrangementUid != 0 && trackUid != 0)
        if (auto track = findTrack())
            trackObserver = std::make_unique<TrackObserver> (this, track.get());
}

void PlayToggle::showState (bool on)
{
    setToggleState (on, juce::dontSendNotification);
    lastToggleState = on;
}

void PlayToggle::toggleStateChanged()
{
    const bool on = getToggleState();

    // JUCE also calls onStateChange for hover and press, which must not start or stop anything.
    if (on == lastToggleState)
        return;

    lastToggleState = on;

    if (on)
    {
        // A toggle without a track is treated like one whose track is gone.
        auto track = arrangementUid != 0 && trackUid != 0 ? findTrack() : nullptr;

        if (track == nullptr || track->getClipUids().empty())
        {
            // With nothing to play the toggle drops back to off silently.
            showState (false);
            liveEngine.requestStop (true);
        }
        else
        {
            liveEngine.playTrack (arrangementUid, trackUid);
        }
    }
    else if (isTimerRunning())
    {
        liveEngine.requestStop (true);
    }
    else
    {
        repeatPreview = false;
    }
}

void PlayToggle::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
    {
        IconToggle::mouseDown (event);
        return;
    }

    // While the toggle is off this only arms the repeat. The right-click never reaches the base
    // class, so it does not flip the state.
    repeatPreview = true;

    // Acting as if the toggle had been off restarts the running preview, now repeating.
    if (lastToggleState)
    {
        lastToggleState = false;
        toggleStateChanged();
    }
}

void PlayToggle::mouseUp (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        IconToggle::mouseUp (event);
}

void PlayToggle::onLivePlaybackChanged (std::uint32_t playingArrangementUid, std::uint32_t playingTrackUid,
                                        std::uint32_t clipUid, int)
{
    // The clip uid must be 0: a preview of a single clip on this track does not light the toggle.
    // Excluding arrangement 0 keeps an untargeted toggle from matching a stop report.
    if (playingArrangementUid != 0 && playingArrangementUid == arrangementUid && playingTrackUid == trackUid
        && clipUid == 0)
    {
        showState (true);
        startTimerHz (timerHz);
        return;
    }

    // Only this toggle's own preview repeats, never one that ended while the toggle was off.
    if (playingArrangementUid == 0 && repeatPreview && getToggleState())
    {
        liveEngine.playTrack (arrangementUid, trackUid);
        return;
    }

    showState (false);
    stopTimer();
    repeatPreview = false;
}

void PlayToggle::onClipAttached (Core::Sequencer::Track&, unsigned int)
{
    // Notifies on purpose, so that toggleStateChanged() runs and can request the stop.
    if ((getToggleState() || isTimerRunning()) && !repeatPreview)
        setToggleState (false, juce::sendNotification);
}

void PlayToggle::timerCallback()
{
    // Negative progress is taken as the end of playback; the toggle goes off without a stop
    // request.
    if (liveEngine.getPlaybackProgress() < 0.0f)
    {
        showState (false);
        stopTimer();
    }
}

} // namespace Quorel::UI::Components
