#pragma once

#include "sequencer/undo/SequencerAction.h"

namespace Quorel::Core::Sequencer
{
class Project;

/** The base of the actions that edit one project's arrangements and transforms through its primitives.

    The target is held by plain pointer: it outlives the history, which is cleared whenever the
    model is rebuilt. Objects an action adds or removes are held by the action itself.
*/
class ProjectAction : public SequencerAction
{
public:
    ProjectAction (const ActionContext& ctx, Project& target) : SequencerAction (ctx), project (&target) {}

protected:
    Project* project;
};

} // namespace Quorel::Core::Sequencer
