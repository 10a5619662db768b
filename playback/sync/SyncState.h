#pragma once

#include "playback/sync/Retargeter.h"
#include "playback/sync/SyncHost.h"
#include "playback/sync/SyncMessage.h"

#include <juce_core/juce_core.h>

namespace Quorel::Sync
{

/** Builds the full state of a leader's main master track and applies one on a follower.
    Message thread.
*/
class SyncState
{
public:
    /** The leader's payload: the master track's own transforms (no global ones, none that is not
        saved), its clips in start order with global transform uids left out, the track itself and
        the selected scale. The type alone when the main arrangement has no master track.
    */
    static juce::MemoryBlock capture (SyncHost& host);

    /** Replaces the follower's master-track clips with the leader's. The whole message is parsed,
        checked and retargeted first: when any of it is unusable nothing changes and false is
        returned. The selected scale changes only when the message names one.
    */
    static bool apply (SyncHost& host, Retargeter& retargeter, const SyncMessage& message);
};

} // namespace Quorel::Sync
