#pragma once

#include "sequencer/undo/Undoable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** A test model object whose edits append to a list, so the history is easy to read back. */
class LogModel : public Undoable
{
public:
    using Undoable::Undoable;

    void append (int value, const ActionContext& context, const juce::String& name = "Log::append")
    {
        performAction (std::make_unique<AppendAction> (context, values, value), name);
    }

    std::vector<int> values;

private:
    struct AppendAction : public SequencerAction
    {
        AppendAction (const ActionContext& c, std::vector<int>& v, int x) : SequencerAction (c), target (v), value (x)
        {
        }

        bool perform() override
        {
            target.push_back (value);
            return true;
        }

        bool undo() override
        {
            target.erase (std::find (target.rbegin(), target.rend(), value).base() - 1);
            return true;
        }

        std::vector<int>& target;
        int value;
    };
};

} // namespace Quorel::Core::Sequencer
