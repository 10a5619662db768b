/*
 * Places a clip on a track and takes it off on undo, with one equipment record passed to both
 * calls. The record lives in the action, so what one call notes about the clip's transforms is at
 * hand for the next undo or redo.
 */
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
    // An edit applied unrecorded is never undone, so it keeps no record.
    track->addClip (context, clipUid, start, length, contentOffset, context.undoable ? &equipment : nullptr);
    return true;
}

bool TrackAddClipAction::undo()
{
    track->removeClip (context, clipUid, &equipment);
    return true;
}

} // namespace Quorel::Core::Sequencer
