#include "sequencer/model/actions/TrackAddClipAction.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

namespace Quorel::Core::Sequencer
{

TrackAddClipAction::TrackAddClipAction (const ActionContext& ctx, Track& target, unsigned int uid, double clipStart,
                                        double clipLength, double clipContentOffset) :
    TrackAction (ctx, target),
    clipUid (uid), start (clipStart), length (clipLength), contentOffset (clipContentOffset)
{
}

bool TrackAddClipAction::perform()
{
    track->addClip (context, clipUid, start, length, contentOffset);
    return true;
}

bool TrackAddClipAction::undo()
{
    track->removeClip (context, clipUid);
    return true;
}

} // namespace Quorel::Core::Sequencer
