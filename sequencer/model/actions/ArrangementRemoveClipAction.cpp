/*
 * Takes a clip out of an arrangement and adds it back on undo; the shared pointer held here keeps
 * the removed clip alive, with its contents, for as long as the action exists.
 */
#include "sequencer/model/actions/ArrangementRemoveClipAction.h"

#include "sequencer/model/Arrangement.h"

namespace Quorel::Core::Sequencer
{

ArrangementRemoveClipAction::ArrangementRemoveClipAction (const ActionContext& ctx, Arrangement& target,
                                                          std::shared_ptr<Clip> clipToRemove) :
    ArrangementAction (ctx, target),
    clip (std::move (clipToRemove))
{
}

bool ArrangementRemoveClipAction::perform()
{
    arrangement->removeClip (context, clip);
    return true;
}

bool ArrangementRemoveClipAction::undo()
{
    arrangement->addClip (context, clip);
    return true;
}

} // namespace Quorel::Core::Sequencer
