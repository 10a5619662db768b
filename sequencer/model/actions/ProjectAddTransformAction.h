#pragma once

#include "sequencer/model/actions/ProjectAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Project;
class Transform;

/** Adds a transform to the project; undo removes it. */
class ProjectAddTransformAction : public ProjectAction
{
public:
    ProjectAddTransformAction (const ActionContext& ctx, Project& target, std::shared_ptr<Transform> transformToAdd);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Transform> transform;
};

} // namespace Quorel::Core::Sequencer
