/*
 * Adds a transform to a project and removes it on undo; the action shares ownership, so the
 * transform survives its removal and a redo passes the same object instead of building a new one.
 */
#include "sequencer/model/actions/ProjectAddTransformAction.h"

#include "sequencer/model/Project.h"

namespace Quorel::Core::Sequencer
{

ProjectAddTransformAction::ProjectAddTransformAction (const ActionContext& ctx, Project& target,
                                                      std::shared_ptr<Transform> transformToAdd) :
    ProjectAction (ctx, target),
    transform (std::move (transformToAdd))
{
}

bool ProjectAddTransformAction::perform()
{
    project->addTransform (context, transform);
    return true;
}

bool ProjectAddTransformAction::undo()
{
    project->removeTransform (context, transform);
    return true;
}

} // namespace Quorel::Core::Sequencer
