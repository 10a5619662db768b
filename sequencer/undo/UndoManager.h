#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/undo/SequencerAction.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string>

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

    UndoManager (int maxUnits, int minTransactions);
    ~UndoManager() override;

    /** Applies an edit, recording it unless its context, a suspension or a running undo/redo
        says otherwise. name names a new transaction when no scope is open and the context asks
        for one. Returns what the action's perform returned.
    */
    bool performAction (std::unique_ptr<SequencerAction> action, const juce::String& name);

    const std::optional<Transaction>& getOpenTransaction() const noexcept { return openTransaction; }
    int getNextTransactionId() const noexcept { return nextTransactionId; }
    bool isSuspended() const noexcept { return suspendCount > 0; }

private:
    friend class ScopedTransaction;

    /** Opens a scope unless one is open; returns its id, or 0 for a nested scope. */
    int openScope (const std::string& name);

    /** Closes the open scope when it is the one with this id. */
    void closeScope (int id);

    std::optional<Transaction> openTransaction;
    int nextTransactionId = 1;
    int suspendCount = 0;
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
