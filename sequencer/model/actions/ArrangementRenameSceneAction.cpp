/*
 * Gives a scene its new name on perform and its old one on undo, finding it by uid so that no
 * scene object is held. The old name comes from the caller and is not read from the scene here.
 */
#include "sequencer/model/actions/ArrangementRenameSceneAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementRenameSceneAction::ArrangementRenameSceneAction (const ActionContext& ctx, Arrangement& target,
                                                            unsigned int uid, const juce::String& oldNameValue,
                                                            const juce::String& newNameValue) :
    ArrangementAction (ctx, target),
    sceneUid (uid), oldName (oldNameValue), newName (newNameValue)
{
}

bool ArrangementRenameSceneAction::perform()
{
    arrangement->renameScene (context, sceneUid, newName);
    return true;
}

bool ArrangementRenameSceneAction::undo()
{
    arrangement->renameScene (context, sceneUid, oldName);
    return true;
}

} // namespace Quorel::Core::Sequencer
