/*
 * Removes a track and, on undo, reinserts it after the track whose uid was recorded at
 * construction.
 */
#include "sequencer/model/actions/ArrangementRemoveTrackAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

// The member track is declared before previousUid, so it is already set when the uid is read
// through it; a null track records 0.
ArrangementRemoveTrackAction::ArrangementRemoveTrackAction (const ActionContext& ctx, Arrangement& target,
                                                            std::shared_ptr<Track> trackToRemove) :
    ArrangementAction (ctx, target),
    track (std::move (trackToRemove)), previousUid (track != nullptr ? target.getPreviousTrackUid (track->getUid()) : 0)
{
}

bool ArrangementRemoveTrackAction::perform()
{
    arrangement->removeTrack (context, track);
    return true;
}

bool ArrangementRemoveTrackAction::undo()
{
    arrangement->addTrackAfter (context, previousUid, track);
    return true;
}

} // namespace Quorel::Core::Sequencer
