/*
 * Sets a scene's length to the new value on perform and to the old one on undo, finding the scene
 * by uid. Both lengths come from the caller, so the old one must be taken before the resize is
 * applied.
 */
#include "sequencer/model/actions/ArrangementResizeSceneAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementResizeSceneAction::ArrangementResizeSceneAction (const ActionContext& ctx, Arrangement& target,
                                                            unsigned int uid, double oldLengthValue,
                                                            double newLengthValue) :
    ArrangementAction (ctx, target),
    sceneUid (uid), oldLength (oldLengthValue), newLength (newLengthValue)
{
}

bool ArrangementResizeSceneAction::perform()
{
    arrangement->resizeScene (context, sceneUid, newLength);
    return true;
}

bool ArrangementResizeSceneAction::undo()
{
    arrangement->resizeScene (context, sceneUid, oldLength);
    return true;
}

} // namespace Quorel::Core::Sequencer
