#include "sequencer/undo/UndoManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/Properties.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "tests/sequencer/LogModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Quorel::Core::Sequencer
{
namespace
{

constexpr ActionContext joining {.newTransaction = false};
constexpr ActionContext unrecorded {.undoable = false};

class UndoManagerTest : public ::testing::Test
{
protected:
    UndoManager manager {30000, 30};
    LogModel log {&manager};
};

TEST_F (UndoManagerTest, SuspendedEditIsAppliedButCannotBeUndone)
{
    log.append (1, {});
    {
        UndoManager::ScopedSuspend suspend (manager);
        UndoManager::ScopedSuspend nested (manager);
        log.append (2, {});
    }
    EXPECT_FALSE (manager.isSuspended());
    EXPECT_EQ (log.values, (std::vector<int> {1, 2}));

    // Undo reverts the last recorded step, the one before the suspended edit.
    manager.undo();
    EXPECT_EQ (log.values, (std::vector<int> {2}));
    EXPECT_FALSE (manager.canUndo());
}

TEST_F (UndoManagerTest, ScopeStartsItsTransactionOnlyWithItsFirstRecordedEdit)
{
    {
        ScopedTransaction scope (manager, "Nothing::recorded");
        log.append (1, unrecorded);

        UndoManager::ScopedSuspend suspend (manager);
        log.append (2, {});
        EXPECT_FALSE (manager.getOpenTransaction()->begun);
    }

    EXPECT_EQ (log.values, (std::vector<int> {1, 2}));
    EXPECT_FALSE (manager.canUndo());
    EXPECT_FALSE (manager.getOpenTransaction().has_value());
}

TEST_F (UndoManagerTest, EditWithoutNewTransactionJoinsTheLastStep)
{
    log.append (1, {}, "First");
    log.append (2, {}, "Second");
    log.append (3, joining);

    manager.undo();
    EXPECT_EQ (log.values, (std::vector<int> {1}));

    // The same holds right after a scope has closed: the edit joins the scope's step.
    {
        ScopedTransaction scope (manager, "Scope");
        log.append (4, {});
    }
    log.append (5, joining);
    EXPECT_EQ (manager.getUndoDescription(), "Scope");
    manager.undo();
    EXPECT_EQ (log.values, (std::vector<int> {1}));
}

TEST_F (UndoManagerTest, MockManagerEditsNeverReachTheProjectHistory)
{
    Properties prototype (&MockUndoManager::getInstance());
    Properties owned (&manager);

    prototype.set ("semitones", 3, {});
    EXPECT_EQ (prototype.get ("semitones", 0), 3);
    EXPECT_FALSE (manager.canUndo());

    owned.set ("semitones", 3, {});
    EXPECT_TRUE (manager.canUndo());
}

/** Follows "source" by writing its value into "mirror", as a model reacting to a change does. */
struct Mirror : public Properties::Observer
{
    void onPropertyChanged (const Properties& p, const std::string& key, const std::any& value,
                            const std::optional<std::any>&) override
    {
        if (key == "source")
            const_cast<Properties&> (p).set ("mirror", std::any_cast<int> (value), ActionContext {});
    }
};

TEST_F (UndoManagerTest, EditMadeByAnObserverDuringUndoOrRedoIsNotLost)
{
    Properties properties (&manager);
    properties.set ("source", 1, {});
    properties.set ("source", 2, {});

    // Joins after the edits, so only the undo and the redo make it react.
    Mirror mirror;
    ScopedObserver<Mirror, Properties> observation (mirror, properties);

    // The framework would drop the observer's edit while it undoes; it must still be applied.
    manager.undo();
    EXPECT_EQ (properties.get ("source", 0), 1);
    EXPECT_EQ (properties.get ("mirror", 0), 1);

    manager.redo();
    EXPECT_EQ (properties.get ("source", 0), 2);
    EXPECT_EQ (properties.get ("mirror", 0), 2);

    // Not recorded: the history still holds exactly the two edits.
    EXPECT_EQ (manager.getUndoDescriptions().size(), 2);
}

TEST_F (UndoManagerTest, WithoutAManagerEditsAreAppliedAtOnce)
{
    LogModel unmanaged (nullptr);
    unmanaged.append (1, {});
    EXPECT_EQ (unmanaged.values, (std::vector<int> {1}));

    ScopedTransaction scope (nullptr, "Nothing");
    EXPECT_EQ (scope.getId(), 0);
}

// Work asked for during an undo or redo waits for its end and runs once per owner: stage by stage,
// what a stage asks for again running in its own stage after it, and never for an owner that
// cancelled, even when another owner takes its place.
TEST_F (UndoManagerTest, WorkDeferredInABatchRunsOncePerOwnerByStageAtItsEnd)
{
    using Stage = UndoManager::BatchStage;
    std::vector<std::string> ran;
    int a = 0, b = 0, c = 0, gone = 0;
    const auto defer = [&] (const void* owner, Stage stage, std::string name)
    { manager.deferToBatchEnd (owner, stage, [&ran, name] { ran.push_back (name); }); };

    defer (&a, Stage::sequences, "now");
    EXPECT_EQ (ran, (std::vector<std::string> {"now"})) << "without a batch the work runs at once";
    ran.clear();

    {
        const UndoManager::ScopedBatch batch (manager);
        {
            const UndoManager::ScopedBatch nested (manager);
            defer (&a, Stage::rendering, "render a");
            defer (&b, Stage::sequences, "b");
            defer (&a, Stage::rendering, "render a again");
            defer (&gone, Stage::sequences, "gone");
            manager.cancelDeferred (&gone);
            manager.deferToBatchEnd (&c, Stage::chordSequences,
                                     [&]
                                     {
                                         ran.push_back ("chord c");
                                         defer (&b, Stage::sequences, "b after c");
                                         defer (&c, Stage::sequences, "c again");
                                     });
        }
        EXPECT_TRUE (ran.empty()) << "a nested batch holds the work for the outer one";
    }

    EXPECT_EQ (ran, (std::vector<std::string> {"chord c", "b", "c again", "render a"}));
    EXPECT_FALSE (manager.isBatching());

    // An undo is one batch, and an owner gone before its end is skipped.
    log.append (1, {});
    ran.clear();
    {
        const UndoManager::ScopedBatch batch (manager);
        defer (&gone, Stage::sequences, "gone");
        manager.cancelDeferred (&gone);
        defer (&gone, Stage::sequences, "taken over");
        manager.undo();
        EXPECT_TRUE (ran.empty());
    }
    EXPECT_EQ (ran, (std::vector<std::string> {"taken over"}));
}

} // namespace
} // namespace Quorel::Core::Sequencer
