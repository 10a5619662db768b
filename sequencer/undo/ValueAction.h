#pragma once

#include "sequencer/undo/SequencerAction.h"

#include <utility>

namespace Quorel::Core::Sequencer
{

/** An edit that sets one value of an item of its target, named by uid, through a member of the
    target: perform sets the new value, undo the old one.

    The target is held by plain pointer: it outlives the history, which is cleared whenever the
    model is rebuilt.
*/
template <typename Target, typename Value, auto setMember>
class ValueAction : public SequencerAction
{
public:
    ValueAction (const ActionContext& ctx, Target& target, unsigned int itemUid, Value oldValueToRestore,
                 Value newValueToSet) :
        SequencerAction (ctx),
        owner (&target), uid (itemUid), oldValue (std::move (oldValueToRestore)), newValue (std::move (newValueToSet))
    {
    }

    bool perform() override
    {
        (owner->*setMember) (context, uid, newValue);
        return true;
    }

    bool undo() override
    {
        (owner->*setMember) (context, uid, oldValue);
        return true;
    }

private:
    Target* owner;
    unsigned int uid;
    Value oldValue, newValue;
};

} // namespace Quorel::Core::Sequencer
