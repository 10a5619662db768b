#include "detection/AudioAnalyserImpl.h"

#include "sequencer/ActionContext.h"
#include "sequencer/Arrangement.h"
#include "sequencer/Clip.h"
#include "sequencer/NoteSequence.h"
#include "sequencer/Track.h"
#include "theory/Chord.h"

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
        std::vector<unsigned int> clipUids;

        for (const auto& entry : target->getClips())
            clipUids.push_back (entry.first);

        for (const auto uid : clipUids)
            target->deleteClip (uid, detectedEdit);
    }

    const auto masterTrack = target->getMasterTrack();

    if (masterTrack == nullptr)
        return;

    const auto length = (double) chordLength.load() * ticksPerQuarterNote;

    for (const auto& chord : chords)
    {
        if (chord == nullptr)
            continue;

        const auto clipUid =
            target->createNoteSequenceClip (chord->getName (nullptr, false).toStdString(), true, detectedEdit);
        const auto clip = target->getClip (clipUid);

        if (clip == nullptr)
            continue;

        // The notes go in before the clip is placed, so that whoever reacts to the placement (the key
        // detection) already sees this chord.
        if (clip->getContentType() == Sequencer::Clip::noteSequenceContent)
            if (auto* sequence = clip->getNoteSequence())
                sequence->setFromChord (*chord, detectedEdit);

        // After the clips already there rather than at (count x length): after a change of the chord
        // length the latter lands inside earlier clips.
        masterTrack->attachClip (clipUid, masterTrack->getContentEnd(), length, detectedEdit);
    }
}

} // namespace Quorel::Core::Analyser::Impl
