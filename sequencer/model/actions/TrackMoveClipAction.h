#pragma once

#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{
class Track;

/** Moves a placed clip; undo restores the start recorded when the action was made. */
class TrackMoveClipAction : public TrackAction
{
public:
    TrackMoveClipAction (const ActionContext& ctx, Track& target, unsigned int uid, double newStartValue);

    bool perform() override;
    bool undo() override;

private:
    unsigned int clipUid;
    double oldStart, newStart;
};

} // namespace Quorel::Core::Sequencer
