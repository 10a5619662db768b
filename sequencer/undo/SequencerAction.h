#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/undo/ActionContext.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Quorel::Core::Sequencer
{

/** The base of every undoable model edit. Actions never coalesce and count the default size. */
class SequencerAction : public juce::UndoableAction, private Utilities::NonCopyable
{
public:
    explicit SequencerAction (const ActionContext& actionContext) : context (actionContext) {}

    bool perform() override = 0;
    bool undo() override = 0;

    const ActionContext& getContext() const noexcept { return context; }

protected:
    ActionContext context;
};

} // namespace Quorel::Core::Sequencer
