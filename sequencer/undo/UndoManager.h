#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/undo/SequencerAction.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::Sequencer
{

class ScopedTransaction;

/** The sequencer's undo history: the framework's manager with named scopes and suspension.

    Every model edit reaches it through performAction. While a ScopedTransaction is open, all
    recorded edits land in one transaction named after the scope; while a ScopedSuspend lives,
    edits are applied without being recorded. Edits and scopes belong to the message thread,
    which debug builds assert.
*/
class UndoManager : public juce::UndoManager, private Utilities::NonCopyable
{
public:
    /** The named scope currently open. */
    struct Transaction
    {
        int id = 0;
        std::string name;

        /** Whether the framework transaction of this scope has been started. */
        bool begun = false;
    };

    /** Suspends recording for its lifetime; suspensions nest. */
    class ScopedSuspend : private Utilities::NonCopyable
    {
    public:
        explicit ScopedSuspend (UndoManager& managerToSuspend);
        explicit ScopedSuspend (UndoManager* managerToSuspend);
        ~ScopedSuspend();

    private:
        UndoManager* manager;
    };

    /** Holds back the work deferred through deferToBatchEnd for its lifetime; batches nest, and the
        outermost one runs the work when it ends. An undo and a redo each run in one batch.
    */
    class ScopedBatch : private Utilities::NonCopyable
    {
    public:
        explicit ScopedBatch (UndoManager& managerToHold);
        ~ScopedBatch();

    private:
        UndoManager& manager;
    };

    /** The order in which deferred work runs at the end of a batch: the lower stage first, work that
        a stage defers again running in its own stage after it.
    */
    enum class BatchStage
    {
        chordSequences,
        sequences,
        rendering
    };

    UndoManager (int maxUnits, int minTransactions);
    ~UndoManager() override;

    /** Undoes or redoes the last transaction in one batch. */
    bool undo();
    bool redo();

    /** Applies an edit, recording it unless its context, a suspension or a running undo/redo
        says otherwise. name names a new transaction when no scope is open and the context asks
        for one. Returns what the action's perform returned.
    */
    bool performAction (std::unique_ptr<SequencerAction> action, const juce::String& name);

    const std::optional<Transaction>& getOpenTransaction() const noexcept { return openTransaction; }
    int getNextTransactionId() const noexcept { return nextTransactionId; }
    bool isSuspended() const noexcept { return suspendCount > 0; }

    bool isBatching() const noexcept { return batchDepth > 0; }

    /** Runs the work now, or once at the end of the open batch however often the owner asks
        before then; the owner cancels what it left waiting before it goes away.
    */
    void deferToBatchEnd (const void* owner, BatchStage stage, std::function<void()> work);

    /** Forgets the owner's waiting work. */
    void cancelDeferred (const void* owner);

private:
    struct DeferredWork
    {
        const void* owner = nullptr;
        std::uint64_t id = 0;
        BatchStage stage = BatchStage::sequences;
        std::function<void()> work;
    };

    void endBatch();

    friend class ScopedTransaction;

    /** Opens a scope unless one is open; returns its id, or 0 for a nested scope. */
    int openScope (const std::string& name);

    /** Closes the open scope when it is the one with this id. */
    void closeScope (int id);

    std::optional<Transaction> openTransaction;
    int nextTransactionId = 1;
    int suspendCount = 0;
    int batchDepth = 0;
    std::vector<DeferredWork> deferred;
    std::unordered_map<const void*, std::uint64_t> deferredOwners;
    std::uint64_t nextDeferredId = 1;
};

/** The undo manager handed to objects that live outside the project, such as the prototype
    transforms of factories, so their edits never reach the project's history.
*/
class MockUndoManager : public UndoManager
{
public:
    MockUndoManager();

    /** The one process-wide instance, created on first use and kept until exit. */
    static MockUndoManager& getInstance();
};

} // namespace Quorel::Core::Sequencer
