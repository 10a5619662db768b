#pragma once

#include "sequencer/model/actions/ProjectAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Project;
class Transform;

/** Removes a transform from the project and keeps it, so undo puts back the same transform. */
class ProjectRemoveTransformAction : public ProjectAction
{
public:
    ProjectRemoveTransformAction (const ActionContext& ctx, Project& target,
                                  std::shared_ptr<Transform> transformToRemove);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Transform> transform;
};

} // namespace Quorel::Core::Sequencer
