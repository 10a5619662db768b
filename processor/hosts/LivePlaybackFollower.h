#pragma once

#include "playback/live/LivePlaybackEngine.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Tells the suggestion model what the live engine plays; message thread. */
class LivePlaybackFollower : public ::Quorel::Playback::LivePlaybackEngine::Observer
{
public:
    explicit LivePlaybackFollower (PluginAudioProcessor& owner) : processor (owner) {}
    void onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t trackUid, std::uint32_t clipUid,
                                int kind) override;

private:
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
