#pragma once

#include "sequencer/notes/actions/NoteSequenceAction.h"

#include <list>
#include <memory>

namespace Quorel::Core::Sequencer
{

/** Attaches a transform to a sequence, at the front or the back; undo restores the exact list the
    sequence had before, including transforms the kind order had moved.
*/
class TransformAddAction : public NoteSequenceAction
{
public:
    TransformAddAction (const ActionContext& ctx, NoteSequence& target,
                        std::list<std::shared_ptr<Transform>> attachedBefore, std::shared_ptr<Transform> transformToAdd,
                        bool atBegin);

    bool perform() override;
    bool undo() override;

private:
    std::list<std::shared_ptr<Transform>> previousTransforms;
    std::shared_ptr<Transform> transform;
    bool addAtBegin;
};

} // namespace Quorel::Core::Sequencer
