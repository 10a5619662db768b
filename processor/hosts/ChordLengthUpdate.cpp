#include "processor/hosts/ChordLengthUpdate.h"

#include "detection/DetectionChordSetManager.h"
#include "detection/audio/AudioAnalyserImpl.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/hosts/BrowseTrackManagers.h"
#include "state/create/CreateArrangementManager.h"

namespace Quorel::Plugin
{

void ChordLengthUpdate::handleAsyncUpdate()
{
    const auto beats = processor.getChordPreviewDurationBeats();
    browseTracks.setChordLength (static_cast<float> (beats));

    // Detected chords take the length from now on, and the detection track is laid out anew.
    processor.getMidiAnalyser().setChordLength (static_cast<float> (beats));
    processor.getAudioAnalyser().setChordLength (static_cast<float> (beats));
    if (auto* detection = processor.getDetectionChordSetManager())
        detection->setChordDurationInPpq (beats);

    if (const auto sections = processor.getCreateArrangementManager())
        sections->chordDurationChanged();
}

} // namespace Quorel::Plugin
