#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{

/** Places a clip on the track; undo takes it off again, with the transforms its placing made, and
    redo gives the same transforms back. */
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
    Track::Equipment equipment;
};

} // namespace Quorel::Core::Sequencer
