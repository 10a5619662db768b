#include "detection/DetectedChordClip.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ActionContext.h"
#include "theory/core/Chord.h"

namespace Quorel::Core::Analysis
{

unsigned int appendDetectedChordClip (Sequencer::Arrangement& target, Sequencer::Track& masterTrack,
                                      const MusicTheory::Chord& chord, double lengthInTicks,
                                      const Sequencer::ActionContext& context)
{
    const auto clipUid = target.createNoteSequenceClip (chord.getName (nullptr, false).toStdString(), true, context);
    const auto clip = target.getClip (clipUid);

    if (clip == nullptr)
        return 0;

    // The notes go in before the clip is placed, so that whoever reacts to the placement (the key
    // detection) already sees this chord.
    if (clip->getContentType() == Sequencer::Clip::noteSequenceContent)
        if (auto* sequence = clip->getNoteSequence())
            sequence->setFromChord (chord, context);

    // After the clips already there rather than at (count x length): after a change of the chord
    // length the latter lands inside earlier clips.
    masterTrack.attachClip (clipUid, masterTrack.getContentEnd(), lengthInTicks, context);
    return clipUid;
}

} // namespace Quorel::Core::Analysis
