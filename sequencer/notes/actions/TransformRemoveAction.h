#pragma once

#include "sequencer/notes/actions/NoteChangeAction.h"

#include <list>
#include <memory>

namespace Quorel::Core::Sequencer
{

/** Detaches a transform from a sequence; undo restores the exact list it had before. */
class TransformRemoveAction : public NoteChangeAction
{
public:
    TransformRemoveAction (const ActionContext& ctx, NoteSequence& target,
                           std::list<std::shared_ptr<Transform>> attachedBefore, unsigned int uidToRemove);

    bool perform() override;
    bool undo() override;

private:
    std::list<std::shared_ptr<Transform>> previousTransforms;
    std::list<std::shared_ptr<Transform>> remainingTransforms;
};

} // namespace Quorel::Core::Sequencer
