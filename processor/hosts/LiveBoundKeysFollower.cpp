/*
 * Signals just that something changed; the keys passed in are not used.
 */
#include "processor/hosts/LiveBoundKeysFollower.h"

#include "playback/live/LivePlaybackEngine.h"

namespace Quorel::Plugin
{

void LiveBoundKeysFollower::onBoundKeysChanged (const Bind::Model::Keys&) { liveEngine.boundKeysChanged(); }

} // namespace Quorel::Plugin
