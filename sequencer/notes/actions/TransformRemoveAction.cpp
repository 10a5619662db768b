/*
 * Swaps a sequence's transform list between two versions fixed at construction, so perform and
 * undo can alternate without searching again.
 */
#include "sequencer/notes/actions/TransformRemoveAction.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{

TransformRemoveAction::TransformRemoveAction (const ActionContext& ctx, NoteSequence& target,
                                              std::list<std::shared_ptr<Transform>> attachedBefore,
                                              unsigned int uidToRemove) :
    NoteChangeAction (ctx, target, {}),
    previousTransforms (std::move (attachedBefore))
{
    remainingTransforms = previousTransforms;

    // Null entries are passed over and only the first match goes: from uids 3, 7, 9, removing 7
    // leaves 3, 9.
    auto it = std::find_if (remainingTransforms.begin(), remainingTransforms.end(),
                            [uidToRemove] (const auto& t) { return t != nullptr && t->getUid() == uidToRemove; });

    // For an unknown uid both lists stay equal, and perform sets the same transforms again.
    if (it != remainingTransforms.end())
        remainingTransforms.erase (it);
}

bool TransformRemoveAction::perform()
{
    sequence->replaceTransforms (context, remainingTransforms);
    return true;
}

bool TransformRemoveAction::undo()
{
    sequence->replaceTransforms (context, previousTransforms);
    return true;
}

} // namespace Quorel::Core::Sequencer
