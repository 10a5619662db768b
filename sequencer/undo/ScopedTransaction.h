#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/undo/UndoManager.h"

#include <string>

namespace Quorel::Core::Sequencer
{

/** Makes every edit recorded during its lifetime one undo step, named after the operation.

    Only the outermost scope names and delimits the step; a scope opened while another is open
    does nothing, so a model operation called alone is its own step and the same operation
    called from a gesture joins the gesture's step. Opening a scope touches nothing in the
    history: a scope in which nothing is recorded leaves no trace.
*/
class ScopedTransaction : private Utilities::NonCopyable
{
public:
    ScopedTransaction (UndoManager& undoManager, const std::string& name) :
        manager (&undoManager), id (undoManager.openScope (name))
    {
    }

    ScopedTransaction (UndoManager* undoManager, const std::string& name) :
        manager (undoManager), id (undoManager != nullptr ? undoManager->openScope (name) : 0)
    {
    }

    ~ScopedTransaction()
    {
        if (manager != nullptr)
            manager->closeScope (id);
    }

    /** The id of the scope this opened, or 0 when a scope was already open. */
    int getId() const noexcept { return id; }

private:
    UndoManager* manager;
    int id;
};

} // namespace Quorel::Core::Sequencer
