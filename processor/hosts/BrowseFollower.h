#pragma once

#include "state/Browse.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Gives the project the scale the Browse page selects. */
class BrowseFollower : public State::Browse::Listener
{
public:
    explicit BrowseFollower (PluginAudioProcessor& owner) : processor (owner) {}
    void selectedScaleChanged (State::Browse::ScalePtr scale) override;

private:
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
