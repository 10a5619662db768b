#pragma once

#include "sequencer/undo/SequencerAction.h"

#include <any>
#include <optional>
#include <string>

namespace Quorel::Core::Sequencer
{

class Properties;

/** Sets one property; undo restores the old value, or removes a key that did not exist. */
class PropertiesSetAction : public SequencerAction
{
public:
    /** Records the key's current value at once. */
    PropertiesSetAction (const ActionContext& context, Properties& properties, std::string key, std::any newValue);

    bool perform() override;
    bool undo() override;

private:
    Properties& target;
    std::string key;
    std::optional<std::any> oldValue;
    std::any newValue;
};

} // namespace Quorel::Core::Sequencer
