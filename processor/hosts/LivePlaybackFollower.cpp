/*
 * Passes what the live engine reports on to the suggestion model unchanged; while the processor
 * has no such model, the report is dropped.
 */
#include "processor/hosts/LivePlaybackFollower.h"

#include "processor/PluginAudioProcessor.h"
#include "state/suggest/Model.h"

namespace Quorel::Plugin
{

void LivePlaybackFollower::onLivePlaybackChanged (std::uint32_t arrangementUid, std::uint32_t trackUid,
                                                  std::uint32_t clipUid, int kind)
{
    if (auto* suggest = processor.getSuggestModel())
        suggest->onLivePlaybackChanged (arrangementUid, trackUid, clipUid, kind);
}

} // namespace Quorel::Plugin
