/*
 * Hands one shared clip to the arrangement's addClip on perform and to removeClip on undo; the
 * action's own pointer keeps the clip alive while the arrangement does not hold it.
 */
#include "sequencer/model/actions/ArrangementAddClipAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementAddClipAction::ArrangementAddClipAction (const ActionContext& ctx, Arrangement& target,
                                                    std::shared_ptr<Clip> clipToAdd) :
    ArrangementAction (ctx, target),
    clip (std::move (clipToAdd))
{
}

bool ArrangementAddClipAction::perform()
{
    arrangement->addClip (context, clip);
    return true;
}

bool ArrangementAddClipAction::undo()
{
    arrangement->removeClip (context, clip);
    return true;
}

} // namespace Quorel::Core::Sequencer
