/*
 * Checks that edits made while a scope is alive collapse into one undo step named after the
 * outermost scope. The fixture's log records its appends through the shared manager, so a test
 * edits the log, undoes or redoes on the manager, and then compares the values and the step names.
 */
#include "sequencer/undo/ScopedTransaction.h"

#include "tests/sequencer/LogModel.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sequencer
{
namespace
{

class ScopedTransactionTest : public ::testing::Test
{
protected:
    UndoManager manager {30000, 30};
    // Declared after the manager because it takes the manager's address.
    LogModel log {&manager};
};

TEST_F (ScopedTransactionTest, EditsInOneScopeUndoAsOneStepUnderTheScopeName)
{
    log.append (1, {});
    {
        ScopedTransaction scope (manager, "Gesture::drop");
        log.append (2, {}, "Arrangement::createClip");
        log.append (3, {}, "Track::attachClip");
    }

    EXPECT_EQ (manager.getUndoDescription(), "Gesture::drop");
    EXPECT_EQ (manager.getNumberOfUnitsTakenUpByStoredCommands(), 30);

    // Takes back 3 and 2 together; the append made before the scope keeps its own step and name.
    manager.undo();
    EXPECT_EQ (log.values, (std::vector<int> {1}));
    EXPECT_EQ (manager.getUndoDescription(), "Log::append");

    manager.redo();
    EXPECT_EQ (log.values, (std::vector<int> {1, 2, 3}));
}

TEST_F (ScopedTransactionTest, NestedScopeJoinsTheOuterOneAndDoesNotCloseIt)
{
    ScopedTransaction outer (manager, "Outer");
    const auto outerId = outer.getId();
    EXPECT_GT (outerId, 0);

    {
        ScopedTransaction inner (manager, "Inner");
        // Id 0 marks a scope that opened nothing, so its end must leave the outer transaction
        // open.
        EXPECT_EQ (inner.getId(), 0);
        log.append (1, {});
    }

    ASSERT_TRUE (manager.getOpenTransaction().has_value());
    EXPECT_EQ (manager.getOpenTransaction()->id, outerId);
    log.append (2, {});

    EXPECT_EQ (manager.getUndoDescription(), "Outer");
    EXPECT_EQ (manager.getUndoDescriptions().size(), 1);
}

TEST_F (ScopedTransactionTest, ConsecutiveScopesGetConsecutiveIdsAndSteps)
{
    const auto first = manager.getNextTransactionId();
    int ids[2] {};

    for (int i = 0; i < 2; ++i)
    {
        ScopedTransaction scope (manager, "Step " + std::to_string (i));
        ids[i] = scope.getId();
        log.append (i, {});
    }

    EXPECT_EQ (ids[0], first);
    EXPECT_EQ (ids[1], first + 1);
    // Names come newest first.
    EXPECT_EQ (manager.getUndoDescriptions(), juce::StringArray ({"Step 1", "Step 0"}));
}

TEST_F (ScopedTransactionTest, HeapScopeHeldAcrossADragGivesOneStep)
{
    auto drag = std::make_unique<ScopedTransaction> (manager, "MIDIEditor::dragNotes");

    for (int mouseEvent = 0; mouseEvent < 20; ++mouseEvent)
        log.append (mouseEvent, {}, "NoteSequence::changeDelta");

    // Closes the transaction; without this, 99 would join the drag's step.
    drag.reset();
    log.append (99, {});

    // The first undo takes back 99, the second all 20 drag edits.
    manager.undo();
    manager.undo();
    EXPECT_TRUE (log.values.empty());
    EXPECT_FALSE (manager.canUndo());
}

} // namespace
} // namespace Quorel::Core::Sequencer
