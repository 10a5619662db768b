#pragma once

#include "state/bind/Model.h"

namespace Quorel::Playback
{
class LivePlaybackEngine;
}

namespace Quorel::Plugin
{

/** Tells the live engine when the bound keys change; message thread. */
class LiveBoundKeysFollower : public Bind::Model::Observer
{
public:
    explicit LiveBoundKeysFollower (::Quorel::Playback::LivePlaybackEngine& engine) : liveEngine (engine) {}
    void onBoundKeysChanged (const Bind::Model::Keys& keys) override;

private:
    ::Quorel::Playback::LivePlaybackEngine& liveEngine;
};

} // namespace Quorel::Plugin
