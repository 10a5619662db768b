#pragma once

#include "sequencer/undo/SequencerAction.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::Core::Sequencer
{

class UndoManager;

/** The base of every model class that edits itself through the undo manager. */
class Undoable
{
public:
    explicit Undoable (UndoManager* manager) noexcept : undoHistory (manager) {}

    UndoManager* getUndoManager() const noexcept { return undoHistory; }

protected:
    ~Undoable() = default;

    /** Hands a new edit to the undo manager under the operation's name; without a manager the
        edit is applied at once.
    */
    bool performAction (std::unique_ptr<SequencerAction> action, const juce::String& name);

private:
    UndoManager* undoHistory;
};

} // namespace Quorel::Core::Sequencer
