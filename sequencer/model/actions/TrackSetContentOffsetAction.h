#pragma once

#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{
class Track;

/** Sets a placed clip's content offset. A negative offset delays a detached clip's notes instead of
    being stored; undo moves them back, so notes and offset return together. */
class TrackSetContentOffsetAction : public TrackAction
{
public:
    TrackSetContentOffsetAction (const ActionContext& ctx, Track& target, unsigned int uid, double newOffsetValue);

    bool perform() override;
    bool undo() override;

private:
    unsigned int clipUid;
    double oldOffset, newOffset;
    double delayed = 0.0;
};

} // namespace Quorel::Core::Sequencer
