/*
 * Attaches a transform on perform and, on undo, puts a saved list back whole instead of removing
 * one entry.
 */
#include "sequencer/notes/actions/TransformAddAction.h"

namespace Quorel::Core::Sequencer
{

// attachedBefore must be the list as it stands before perform. The base gets no notes, since only
// transforms change.
TransformAddAction::TransformAddAction (const ActionContext& ctx, NoteSequence& target,
                                        std::list<std::shared_ptr<Transform>> attachedBefore,
                                        std::shared_ptr<Transform> transformToAdd, bool atBegin) :
    NoteSequenceAction (ctx, target, {}),
    previousTransforms (std::move (attachedBefore)), transform (std::move (transformToAdd)), addAtBegin (atBegin)
{
}

bool TransformAddAction::perform()
{
    sequence->addTransform (context, transform, addAtBegin);
    return true;
}

bool TransformAddAction::undo()
{
    sequence->replaceTransforms (context, previousTransforms);
    return true;
}

} // namespace Quorel::Core::Sequencer
