#pragma once

#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{
class Track;

/** Takes a clip off the track. The placement is recorded when the action is made (0 each for a
    clip not placed), so undo puts the clip back where it was. */
class TrackRemoveClipAction : public TrackAction
{
public:
    TrackRemoveClipAction (const ActionContext& ctx, Track& target, unsigned int uid);

    bool perform() override;
    bool undo() override;

private:
    unsigned int clipUid;
    double start, length, contentOffset;
};

} // namespace Quorel::Core::Sequencer
