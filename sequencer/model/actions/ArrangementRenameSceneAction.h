#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <juce_core/juce_core.h>

namespace Quorel::Core::Sequencer
{
class Arrangement;

/** Renames a scene; undo restores the old name. */
class ArrangementRenameSceneAction : public ArrangementAction
{
public:
    ArrangementRenameSceneAction (const ActionContext& ctx, Arrangement& target, unsigned int uid,
                                  const juce::String& oldNameValue, const juce::String& newNameValue);

    bool perform() override;
    bool undo() override;

private:
    unsigned int sceneUid;
    juce::String oldName, newName;
};

} // namespace Quorel::Core::Sequencer
