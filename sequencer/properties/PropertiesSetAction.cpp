/*
 * Captures the key's value on construction, so the action must be built before the key changes;
 * perform and undo then replay the same context on the target.
 */
#include "sequencer/properties/PropertiesSetAction.h"

#include "sequencer/properties/Properties.h"

namespace Quorel::Core::Sequencer
{

PropertiesSetAction::PropertiesSetAction (const ActionContext& actionContext, Properties& properties,
                                          std::string keyToSet, std::any valueToSet) :
    SequencerAction (actionContext),
    target (properties), key (std::move (keyToSet)), newValue (std::move (valueToSet))
{
    if (const auto* current = target.getAny (key))
        oldValue = *current;
}

bool PropertiesSetAction::perform()
{
    target.rawSet (context, key, newValue);
    return true;
}

bool PropertiesSetAction::undo()
{
    // An absent key differs from one holding an empty std::any: the first is removed, the second
    // is set back.
    if (oldValue.has_value())
        target.rawSet (context, key, *oldValue);
    else
        target.remove (context, key);

    return true;
}

} // namespace Quorel::Core::Sequencer
