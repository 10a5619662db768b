/*
 * Applies model edits and decides for each one whether it enters the framework's history, and in
 * which transaction. An opened scope only notes a name and an id; its transaction starts with the
 * first edit recorded under it. Undo and redo run inside a batch, so work that observers defer
 * meanwhile waits for the outermost batch to end and then runs in stage order. A process-wide
 * counter goes up with each edit, undo and redo.
 */
#include "sequencer/undo/UndoManager.h"

#include "sequencer/undo/EditCount.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>

namespace Quorel::Core::Sequencer
{
namespace
{
std::atomic<std::uint64_t> edits {0};
}

std::uint64_t editCount() noexcept { return edits.load (std::memory_order_acquire); }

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

UndoManager::ScopedBatch::ScopedBatch (UndoManager& managerToHold) : manager (managerToHold) { ++manager.batchDepth; }

UndoManager::ScopedBatch::~ScopedBatch() { manager.endBatch(); }

UndoManager::UndoManager (int maxUnits, int minTransactions) : juce::UndoManager (maxUnits, minTransactions) {}

UndoManager::~UndoManager() = default;

bool UndoManager::undo()
{
    // Counted before anything changes, so observers told during the undo already read the new
    // count. It goes up even when there is nothing to undo.
    edits.fetch_add (1, std::memory_order_acq_rel);
    const ScopedBatch batch (*this);
    return juce::UndoManager::undo();
}

bool UndoManager::redo()
{
    edits.fetch_add (1, std::memory_order_acq_rel);
    const ScopedBatch batch (*this);
    return juce::UndoManager::redo();
}

void UndoManager::deferToBatchEnd (const void* owner, BatchStage stage, std::function<void()> work)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (batchDepth <= 0)
    {
        work();
        return;
    }

    const auto id = nextDeferredId++;

    // The first request wins: while it waits, another from the same owner is dropped along with
    // its work and stage.
    if (deferredOwners.try_emplace (owner, id).second)
        deferred.push_back ({owner, id, stage, std::move (work)});
}

void UndoManager::cancelDeferred (const void* owner)
{
    // What is already on its way out is skipped by its id.
    deferredOwners.erase (owner);
}

void UndoManager::endBatch()
{
    if (batchDepth > 1)
    {
        --batchDepth;
        return;
    }

    // Still batching while the work runs, so what it defers again waits for its stage.
    while (!deferred.empty())
    {
        auto stage = deferred.front().stage;

        for (const auto& entry : deferred)
            stage = std::min (stage, entry.stage);

        std::vector<DeferredWork> ready, waiting;

        for (auto& entry : deferred)
            (entry.stage == stage ? ready : waiting).push_back (std::move (entry));

        deferred = std::move (waiting);

        for (auto& entry : ready)
        {
            // Looked up just before each run, because earlier work may have cancelled this owner.
            // If an owner cancelled entry 5 and deferred again as 8, 5 is skipped and 8 runs.
            const auto found = deferredOwners.find (entry.owner);

            if (found == deferredOwners.end() || found->second != entry.id)
                continue;

            // Erased before the call so that the work can defer itself again; otherwise the new
            // request would be dropped as a duplicate.
            deferredOwners.erase (found);
            entry.work();
        }
    }

    --batchDepth;
}

bool UndoManager::performAction (std::unique_ptr<SequencerAction> action, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (action == nullptr)
        return false;

    edits.fetch_add (1, std::memory_order_acq_rel);

    // The framework drops (without performing) anything handed to it while it undoes or redoes,
    // so an edit that an observer makes in reaction to an undo is applied unrecorded instead.
    const bool record = action->getContext().undoable && suspendCount <= 0 && !isPerformingUndoRedo();

    if (!record)
        return action->perform();

    if (openTransaction.has_value())
    {
        // The scope's first recorded edit begins the transaction; the second and third find begun
        // set and join it, whatever their newTransaction flag says.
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

    // The framework takes ownership of the raw pointer, hence the release.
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

// A nested scope passes 0, so its end leaves the outer one open.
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
