/*
 * Sets a scene's start to the new value on perform and to the old one on undo. The caller supplies
 * both, so the old value must be the start the scene had before the first perform.
 */
#include "sequencer/model/actions/ArrangementMoveSceneAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementMoveSceneAction::ArrangementMoveSceneAction (const ActionContext& ctx, Arrangement& target, unsigned int uid,
                                                        double oldStartValue, double newStartValue) :
    ArrangementAction (ctx, target),
    sceneUid (uid), oldStart (oldStartValue), newStart (newStartValue)
{
}

bool ArrangementMoveSceneAction::perform()
{
    arrangement->moveScene (context, sceneUid, newStart);
    return true;
}

bool ArrangementMoveSceneAction::undo()
{
    arrangement->moveScene (context, sceneUid, oldStart);
    return true;
}

} // namespace Quorel::Core::Sequencer
