/*
 * Adds an arrangement to a project and removes it on undo; the shared pointer held here keeps an
 * undone arrangement alive, with whatever it contains, so that a redo can add the same object
 * again.
 */
#include "sequencer/model/actions/ProjectAddArrangementAction.h"

#include "sequencer/model/Project.h"

namespace Quorel::Core::Sequencer
{

ProjectAddArrangementAction::ProjectAddArrangementAction (const ActionContext& ctx, Project& target,
                                                          std::shared_ptr<Arrangement> arrangementToAdd) :
    ProjectAction (ctx, target),
    arrangement (std::move (arrangementToAdd))
{
}

bool ProjectAddArrangementAction::perform()
{
    project->addArrangement (context, arrangement);
    return true;
}

bool ProjectAddArrangementAction::undo()
{
    project->removeArrangement (context, arrangement);
    return true;
}

} // namespace Quorel::Core::Sequencer
