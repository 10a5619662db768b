/*
 * Takes a scene out of an arrangement and adds the same object back on undo; only the scene is
 * stored, with no record of its place, so addScene alone settles where it returns.
 */
#include "sequencer/model/actions/ArrangementRemoveSceneAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementRemoveSceneAction::ArrangementRemoveSceneAction (const ActionContext& ctx, Arrangement& target,
                                                            std::shared_ptr<Scene> sceneToRemove) :
    ArrangementAction (ctx, target),
    scene (std::move (sceneToRemove))
{
}

bool ArrangementRemoveSceneAction::perform()
{
    arrangement->removeScene (context, scene);
    return true;
}

bool ArrangementRemoveSceneAction::undo()
{
    arrangement->addScene (context, scene);
    return true;
}

} // namespace Quorel::Core::Sequencer
