#include "sequencer/model/actions/TrackRemoveClipAction.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

namespace Quorel::Core::Sequencer
{

TrackRemoveClipAction::TrackRemoveClipAction (const ActionContext& ctx, Track& target, unsigned int uid) :
    TrackAction (ctx, target), clipUid (uid), start (target.getClipStart (uid)), length (target.getClipLength (uid)),
    contentOffset (target.getClipContentOffset (uid))
{
}

bool TrackRemoveClipAction::perform()
{
    track->removeClip (context, clipUid);
    return true;
}

bool TrackRemoveClipAction::undo()
{
    track->addClip (context, clipUid, start, length, contentOffset);
    return true;
}

} // namespace Quorel::Core::Sequencer
