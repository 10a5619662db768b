/*
 * The mute is read when the callback runs, not when it was triggered, so the latest state wins.
 * Without an engine manager nothing happens.
 */
#include "processor/hosts/ChordMuteUpdate.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

void ChordMuteUpdate::handleAsyncUpdate()
{
    if (auto engines = processor.getPlaybackEngineManager())
        engines->setMasterTrackSequenceSuppressed (processor.isKeysLockChordMuteOn());
}

} // namespace Quorel::Plugin
