/*
 * Ends track recording and then refreshes the live input target when the transport stops; a start
 * asks the live engine to stop.
 */
#include "processor/hosts/TransportFollower.h"

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

void TransportFollower::onRunningStateChanged (bool playing)
{
    if (!playing)
    {
        processor.getTrackRecorder().stopRecording();
        processor.updateLiveInputTarget();
    }
    else
        processor.getLivePlaybackEngine().requestStop (true);
}

} // namespace Quorel::Plugin
