/*
 * Gives a placed clip a new length and restores the former one on undo. The former length is read
 * from the track in the constructor, so the action must be made before the resize is applied.
 */
#include "sequencer/model/actions/TrackResizeClipAction.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

namespace Quorel::Core::Sequencer
{

TrackResizeClipAction::TrackResizeClipAction (const ActionContext& ctx, Track& target, unsigned int uid,
                                              double newLengthValue) :
    TrackAction (ctx, target),
    clipUid (uid), oldLength (target.getClipLength (uid)), newLength (newLengthValue)
{
}

bool TrackResizeClipAction::perform()
{
    track->resizeClip (context, clipUid, newLength);
    return true;
}

bool TrackResizeClipAction::undo()
{
    track->resizeClip (context, clipUid, oldLength);
    return true;
}

} // namespace Quorel::Core::Sequencer
