#pragma once

#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{
class Track;

/** Places a clip on the track; undo takes it off again. */
class TrackAddClipAction : public TrackAction
{
public:
    TrackAddClipAction (const ActionContext& ctx, Track& target, unsigned int uid, double clipStart, double clipLength,
                        double clipContentOffset);

    bool perform() override;
    bool undo() override;

private:
    unsigned int clipUid;
    double start, length, contentOffset;
};

} // namespace Quorel::Core::Sequencer
