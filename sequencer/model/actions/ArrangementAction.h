#pragma once

#include "sequencer/undo/SequencerAction.h"

namespace Quorel::Core::Sequencer
{
class Arrangement;

/** The base of the actions that edit one arrangement's clips, tracks and scenes through its primitives.

    The target is held by plain pointer: it outlives the history, which is cleared whenever the
    model is rebuilt. Objects an action adds or removes are held by the action itself.
*/
class ArrangementAction : public SequencerAction
{
public:
    ArrangementAction (const ActionContext& ctx, Arrangement& target) : SequencerAction (ctx), arrangement (&target) {}

protected:
    Arrangement* arrangement;
};

} // namespace Quorel::Core::Sequencer
