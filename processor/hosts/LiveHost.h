#pragma once

#include "playback/live/LivePlaybackEngine.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace Quorel::Plugin
{
class BindHost;
class PluginAudioProcessor;

/** What the live engine needs of the processor. A zone key pressed on the audio thread is applied
    as "bind_zone" on the message thread: the audio thread only stores the note and a message-thread
    timer picks it up, so it posts nothing. */
class LiveHost : public ::Quorel::Playback::LivePlaybackEngine::Host, private juce::Timer
{
public:
    LiveHost (PluginAudioProcessor& owner, BindHost& bindHost) : processor (owner), bind (bindHost) { startTimer (10); }
    ~LiveHost() override { stopTimer(); }

    using PlayItem = ::Quorel::Playback::LivePlaybackEngine::PlayItem;

    Core::Sequencer::Project* getProject() override;
    std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() override;
    bool isBoundKey (int note) noexcept override;
    bool getBoundChord (int note, PlayItem& item) noexcept override;
    std::optional<bool> hasBoundKeys() noexcept override;
    bool getChildPart (const PlayItem& item, std::uint32_t trackUid,
                       ::Quorel::Playback::LivePlaybackEngine::ChildPart& part) noexcept override;
    std::uint32_t getChildTrackUid (const PlayItem& item, int index) noexcept override;
    bool applyKeysLock (const juce::MidiBuffer& input, juce::MidiBuffer& output, std::uint32_t clipUid,
                        std::uint32_t arrangementUid, int from, int to,
                        const ::Quorel::Playback::Transport::BlockPosition& block) noexcept override;
    void setKeysLockPreviewClip (std::uint32_t clipUid, std::uint32_t arrangementUid) noexcept override;
    ::Quorel::Playback::LivePlaybackEngine::LiveInputTarget getLiveInputTarget() noexcept override;
    bool isZoneKey (int note) noexcept override;
    void selectZoneKey (int note) noexcept override;
    void setPlayedKey (int note, bool on) noexcept override;
    void clearPlayedKeys() noexcept override;

private:
    void timerCallback() override;

    PluginAudioProcessor& processor;
    BindHost& bind;
    std::atomic<int> selectedZoneKey {-1};
};

} // namespace Quorel::Plugin
