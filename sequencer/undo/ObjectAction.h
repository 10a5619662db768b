#pragma once

#include "sequencer/undo/SequencerAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{

/** An edit that hands one object to a member of its target to perform and to another to undo:
    an addition undone by a removal, or the reverse.

    The target is held by plain pointer: it outlives the history, which is cleared whenever the
    model is rebuilt. The object is held by the action.
*/
template <typename Target, typename Object, auto performMember, auto undoMember>
class ObjectAction : public SequencerAction
{
public:
    ObjectAction (const ActionContext& ctx, Target& target, std::shared_ptr<Object> objectToHold) :
        SequencerAction (ctx), owner (&target), object (std::move (objectToHold))
    {
    }

    bool perform() override
    {
        (owner->*performMember) (context, object);
        return true;
    }

    bool undo() override
    {
        (owner->*undoMember) (context, object);
        return true;
    }

private:
    Target* owner;
    std::shared_ptr<Object> object;
};

} // namespace Quorel::Core::Sequencer
