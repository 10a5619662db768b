/*
 * Routes an edit to the undo manager, or performs it directly and then discards it when the object
 * has none.
 */
#include "sequencer/undo/Undoable.h"

#include "sequencer/undo/UndoManager.h"

namespace Quorel::Core::Sequencer
{

bool Undoable::performAction (std::unique_ptr<SequencerAction> action, const juce::String& name)
{
    if (action == nullptr)
        return false;

    if (undoHistory == nullptr)
        return action->perform();

    return undoHistory->performAction (std::move (action), name);
}

} // namespace Quorel::Core::Sequencer
