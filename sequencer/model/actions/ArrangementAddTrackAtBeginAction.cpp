/*
 * Puts a track at the front of an arrangement and removes it on undo. No position needs to be
 * stored: perform has a fixed target, and undo names the track by the pointer held here.
 */
#include "sequencer/model/actions/ArrangementAddTrackAtBeginAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementAddTrackAtBeginAction::ArrangementAddTrackAtBeginAction (const ActionContext& ctx, Arrangement& target,
                                                                    std::shared_ptr<Track> trackToAdd) :
    ArrangementAction (ctx, target),
    track (std::move (trackToAdd))
{
}

bool ArrangementAddTrackAtBeginAction::perform()
{
    arrangement->addTrackToBegin (context, track);
    return true;
}

bool ArrangementAddTrackAtBeginAction::undo()
{
    arrangement->removeTrack (context, track);
    return true;
}

} // namespace Quorel::Core::Sequencer
