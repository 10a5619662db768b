/*
 * Removes a transform from a project and adds it back on undo; the action shares ownership from
 * construction on, so the transform cannot be destroyed by the removal while an undo may still
 * need it.
 */
#include "sequencer/model/actions/ProjectRemoveTransformAction.h"

#include "sequencer/model/Project.h"

namespace Quorel::Core::Sequencer
{

ProjectRemoveTransformAction::ProjectRemoveTransformAction (const ActionContext& ctx, Project& target,
                                                            std::shared_ptr<Transform> transformToRemove) :
    ProjectAction (ctx, target),
    transform (std::move (transformToRemove))
{
}

bool ProjectRemoveTransformAction::perform()
{
    project->removeTransform (context, transform);
    return true;
}

bool ProjectRemoveTransformAction::undo()
{
    project->addTransform (context, transform);
    return true;
}

} // namespace Quorel::Core::Sequencer
