/*
 * Writes each batch of detected chords to the arrangement's master track, one appended clip per
 * chord, after deleting the existing clips when the batch replaces everything. The arrangement is
 * held weakly and locked for the whole batch, so it cannot vanish halfway through; a batch that
 * finds it gone is dropped.
 */
#include "detection/audio/AudioAnalyserImpl.h"

#include "detection/DetectedChordClip.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ActionContext.h"
#include "theory/core/Chord.h"

namespace Quorel::Core::Analyser::Impl
{
namespace
{
// Recorded, notifying and each opening its own transaction when no scope is open.
constexpr Sequencer::ActionContext detectedEdit {};
} // namespace

AudioAnalyser::AudioAnalyser() = default;

AudioAnalyser::~AudioAnalyser()
{
    // No tick may reach onChordsDetected once this part of the object is gone.
    stopTimer();
}

void AudioAnalyser::setArrangement (std::weak_ptr<Sequencer::Arrangement> arrangementToWriteTo)
{
    arrangement = std::move (arrangementToWriteTo);
}

void AudioAnalyser::onChordsDetected (bool replaceAll, const std::vector<ChordPtr>& chords)
{
    const auto target = arrangement.lock();

    if (target == nullptr)
        return;

    if (replaceAll)
    {
        // The uids are copied out first, so no loop is walking the clip container while deleteClip
        // changes it.
        std::vector<unsigned int> clipUids;

        for (const auto& entry : target->getClips())
            clipUids.push_back (entry.first);

        for (const auto uid : clipUids)
            target->deleteClip (uid, detectedEdit);
    }

    const auto masterTrack = target->getMasterTrack();

    if (masterTrack == nullptr)
        return;

    // Read once, so a length stored by another thread meanwhile cannot split the batch. The
    // default gives 4 * 960 = 3840 ticks.
    const auto length = (double) chordLength.load() * ticksPerQuarterNote;

    for (const auto& chord : chords)
    {
        if (chord == nullptr)
            continue;

        Analysis::appendDetectedChordClip (*target, *masterTrack, *chord, length, detectedEdit);
    }
}

} // namespace Quorel::Core::Analyser::Impl
