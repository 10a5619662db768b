/*
 * Inserts a track after the one whose uid was given and removes it on undo. The place is kept as a
 * uid and not an index, and a redo passes that same uid again.
 */
#include "sequencer/model/actions/ArrangementAddTrackAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementAddTrackAction::ArrangementAddTrackAction (const ActionContext& ctx, Arrangement& target,
                                                      std::shared_ptr<Track> trackToAdd, unsigned int afterTrackUid) :
    ArrangementAction (ctx, target),
    track (std::move (trackToAdd)), afterUid (afterTrackUid)
{
}

bool ArrangementAddTrackAction::perform()
{
    arrangement->addTrackAfter (context, afterUid, track);
    return true;
}

bool ArrangementAddTrackAction::undo()
{
    arrangement->removeTrack (context, track);
    return true;
}

} // namespace Quorel::Core::Sequencer
