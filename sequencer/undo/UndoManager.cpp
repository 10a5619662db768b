#include "sequencer/undo/UndoManager.h"

#include <juce_events/juce_events.h>

namespace Quorel::Core::Sequencer
{

UndoManager::ScopedSuspend::ScopedSuspend (UndoManager& managerToSuspend) : ScopedSuspend (&managerToSuspend) {}

UndoManager::ScopedSuspend::ScopedSuspend (UndoManager* managerToSuspend) : manager (managerToSuspend)
{
    if (manager != nullptr)
        ++manager->suspendCount;
}

UndoManager::ScopedSuspend::~ScopedSuspend()
{
    if (manager != nullptr)
        --manager->suspendCount;
}

UndoManager::UndoManager (int maxUnits, int minTransactions) : juce::UndoManager (maxUnits, minTransactions) {}

UndoManager::~UndoManager() = default;

bool UndoManager::performAction (std::unique_ptr<SequencerAction> action, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (action == nullptr)
        return false;

    // The framework drops (without performing) anything handed to it while it undoes or redoes,
    // so an edit that an observer makes in reaction to an undo is applied unrecorded instead.
    const bool record = action->getContext().undoable && suspendCount <= 0 && !isPerformingUndoRedo();

    if (!record)
        return action->perform();

    if (openTransaction.has_value())
    {
        if (!openTransaction->begun)
        {
            beginNewTransaction (juce::String (openTransaction->name));
            openTransaction->begun = true;
        }
    }
    else if (action->getContext().newTransaction)
    {
        beginNewTransaction (name);
    }

    return perform (action.release());
}

int UndoManager::openScope (const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openTransaction.has_value())
        return 0;

    const auto id = nextTransactionId++;
    openTransaction = Transaction {id, name, false};
    return id;
}

void UndoManager::closeScope (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (id != 0 && openTransaction.has_value() && openTransaction->id == id)
        openTransaction.reset();
}

MockUndoManager::MockUndoManager() : UndoManager (0, 0) {}

MockUndoManager& MockUndoManager::getInstance()
{
    static MockUndoManager instance;
    return instance;
}

} // namespace Quorel::Core::Sequencer
