#pragma once

#include "sequencer/undo/SequencerAction.h"

namespace Quorel::Core::Sequencer
{
class Track;

/** The base of the actions that edit one track's clip placements through its primitives.

    The target is held by plain pointer: it outlives the history, which is cleared whenever the
    model is rebuilt. Objects an action adds or removes are held by the action itself.
*/
class TrackAction : public SequencerAction
{
public:
    TrackAction (const ActionContext& ctx, Track& target) : SequencerAction (ctx), track (&target) {}

protected:
    Track* track;
};

} // namespace Quorel::Core::Sequencer
