/*
 * Moves a track by removing it and inserting it after another, in both directions. With uids 1, 2,
 * 3, moving 3 after 1 records 2 and gives 1, 3, 2; undo inserts 3 after 2 again.
 */
#include "sequencer/model/actions/ArrangementReorderTrackAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementReorderTrackAction::ArrangementReorderTrackAction (const ActionContext& ctx, Arrangement& target,
                                                              std::shared_ptr<Track> trackToMove,
                                                              unsigned int afterTrackUid) :
    ArrangementAction (ctx, target),
    track (std::move (trackToMove)), previousUid (track != nullptr ? target.getPreviousTrackUid (track->getUid()) : 0),
    afterUid (afterTrackUid)
{
}

bool ArrangementReorderTrackAction::perform()
{
    // Notification is switched off on a copy, so the action's stored context stays as it was
    // given.
    auto quiet = context;
    quiet.notify = false;
    arrangement->removeTrack (quiet, track);
    arrangement->addTrackAfter (quiet, afterUid, track);
    return true;
}

bool ArrangementReorderTrackAction::undo()
{
    auto quiet = context;
    quiet.notify = false;
    arrangement->removeTrack (quiet, track);
    arrangement->addTrackAfter (quiet, previousUid, track);
    return true;
}

} // namespace Quorel::Core::Sequencer
