/*
 * Takes a clip off a track and restores it on undo. The constructor reads the placement once,
 * while each perform records the clip's transforms anew; undo passes both to the track's addClip.
 */
#include "sequencer/model/actions/TrackRemoveClipAction.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/notes/NoteSequence.h"

namespace Quorel::Core::Sequencer
{

TrackRemoveClipAction::TrackRemoveClipAction (const ActionContext& ctx, Track& target, unsigned int uid) :
    TrackAction (ctx, target), clipUid (uid), placed (target.hasClip (uid)), start (target.getClipStart (uid)),
    length (target.getClipLength (uid)), contentOffset (target.getClipContentOffset (uid))
{
}

void TrackRemoveClipAction::recordMasterTransforms()
{
    // Clears what an earlier perform noted, since the transform list may differ by the time of a
    // redo.
    equipment = {};
    const auto clip = track->getArrangement().getClip (clipUid);

    if (clip == nullptr || !track->hasClip (clipUid) || clip->getContentType() != Clip::noteSequenceContent
        || clip->getNoteSequence() == nullptr)
        return;

    // Undo restores the list as it is now, masters included; the rest of it stays on the sequence.
    equipment.chainAfter = clip->getNoteSequence()->getAttachedTransforms();

    // A list of one plain, one master and one plain transform puts the master in made and the two
    // others, in order, in chainBefore.
    for (const auto& transform : equipment.chainAfter)
    {
        if (transform->getTypeName() == Transform::TypeNames::master)
            equipment.made.push_back (transform);
        else
            equipment.chainBefore.push_back (transform);
    }

    equipment.recorded = true;
}

bool TrackRemoveClipAction::perform()
{
    // Must come before removeClip, which deletes the master transforms being recorded.
    recordMasterTransforms();
    track->removeClip (context, clipUid);
    return true;
}

bool TrackRemoveClipAction::undo()
{
    if (placed)
        track->addClip (context, clipUid, start, length, contentOffset, equipment.recorded ? &equipment : nullptr);

    return true;
}

} // namespace Quorel::Core::Sequencer
