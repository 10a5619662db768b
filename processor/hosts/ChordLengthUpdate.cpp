#include "processor/hosts/ChordLengthUpdate.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/hosts/BrowseTrackManagers.h"
#include "state/create/CreateArrangementManager.h"

namespace Quorel::Plugin
{

void ChordLengthUpdate::handleAsyncUpdate()
{
    browseTracks.setChordLength (static_cast<float> (processor.getChordPreviewDurationBeats()));

    if (const auto sections = processor.getCreateArrangementManager())
        sections->chordDurationChanged();
}

} // namespace Quorel::Plugin
