/*
 * Moves a placed clip to a new start and back on undo. The old start is read from the track in the
 * constructor, so the action must be made before the clip is moved.
 */
#include "sequencer/model/actions/TrackMoveClipAction.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

namespace Quorel::Core::Sequencer
{

TrackMoveClipAction::TrackMoveClipAction (const ActionContext& ctx, Track& target, unsigned int uid,
                                          double newStartValue) :
    TrackAction (ctx, target),
    clipUid (uid), oldStart (target.getClipStart (uid)), newStart (newStartValue)
{
}

bool TrackMoveClipAction::perform()
{
    track->moveClip (context, clipUid, newStart);
    return true;
}

bool TrackMoveClipAction::undo()
{
    track->moveClip (context, clipUid, oldStart);
    return true;
}

} // namespace Quorel::Core::Sequencer
