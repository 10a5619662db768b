#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{

/** Takes a clip off the track. The placement is recorded when the action is made, so undo puts
    the clip back where it was; a clip that was not on the track is not put there.

    Taking the clip off deletes its master transforms. Each perform records them and the clip's
    transform list, so undo gives back the same transforms, with their uids, in the same places.
*/
class TrackRemoveClipAction : public TrackAction
{
public:
    TrackRemoveClipAction (const ActionContext& ctx, Track& target, unsigned int uid);

    bool perform() override;
    bool undo() override;

private:
    void recordMasterTransforms();

    unsigned int clipUid;
    bool placed;
    double start, length, contentOffset;
    Track::Equipment equipment;
};

} // namespace Quorel::Core::Sequencer
