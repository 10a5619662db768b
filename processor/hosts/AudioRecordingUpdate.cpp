/*
 * Triggers that pile up before the message thread gets to them end in one updateRecording call.
 */
#include "processor/hosts/AudioRecordingUpdate.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/hosts/DetectionSwitches.h"

namespace Quorel::Plugin
{

void AudioRecordingUpdate::handleAsyncUpdate() { processor.getAudioAnalyser().updateRecording (switches); }

} // namespace Quorel::Plugin
