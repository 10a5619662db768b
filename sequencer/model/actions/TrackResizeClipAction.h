#pragma once

#include "sequencer/model/actions/TrackAction.h"

namespace Quorel::Core::Sequencer
{
class Track;

/** Resizes a placed clip; undo restores the length recorded when the action was made. */
class TrackResizeClipAction : public TrackAction
{
public:
    TrackResizeClipAction (const ActionContext& ctx, Track& target, unsigned int uid, double newLengthValue);

    bool perform() override;
    bool undo() override;

private:
    unsigned int clipUid;
    double oldLength, newLength;
};

} // namespace Quorel::Core::Sequencer
