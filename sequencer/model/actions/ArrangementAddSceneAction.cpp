/*
 * Adds a scene to an arrangement and takes it out again on undo; both calls pass the same shared
 * pointer, so a redo hands over the identical scene and not a copy.
 */
#include "sequencer/model/actions/ArrangementAddSceneAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementAddSceneAction::ArrangementAddSceneAction (const ActionContext& ctx, Arrangement& target,
                                                      std::shared_ptr<Scene> sceneToAdd) :
    ArrangementAction (ctx, target),
    scene (std::move (sceneToAdd))
{
}

bool ArrangementAddSceneAction::perform()
{
    arrangement->addScene (context, scene);
    return true;
}

bool ArrangementAddSceneAction::undo()
{
    arrangement->removeScene (context, scene);
    return true;
}

} // namespace Quorel::Core::Sequencer
