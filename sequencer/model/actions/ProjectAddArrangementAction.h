#pragma once

#include "sequencer/model/actions/ProjectAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Project;

/** Adds an arrangement to the project; undo removes it. */
class ProjectAddArrangementAction : public ProjectAction
{
public:
    ProjectAddArrangementAction (const ActionContext& ctx, Project& target,
                                 std::shared_ptr<Arrangement> arrangementToAdd);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Arrangement> arrangement;
};

} // namespace Quorel::Core::Sequencer
