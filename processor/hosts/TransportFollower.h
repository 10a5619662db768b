#pragma once

#include "playback/Transport.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Stopping the transport ends an armed or running track recording; starting it stops the live
    previews. */
class TransportFollower : public ::Quorel::Playback::Transport::Observer
{
public:
    explicit TransportFollower (PluginAudioProcessor& owner) : processor (owner) {}
    void onRunningStateChanged (bool playing) override;

private:
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
