#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

namespace Quorel::Core::Sequencer
{
class Arrangement;

/** Sets a scene's start; undo restores the old one. */
class ArrangementMoveSceneAction : public ArrangementAction
{
public:
    ArrangementMoveSceneAction (const ActionContext& ctx, Arrangement& target, unsigned int uid, double oldStartValue,
                                double newStartValue);

    bool perform() override;
    bool undo() override;

private:
    unsigned int sceneUid;
    double oldStart, newStart;
};

} // namespace Quorel::Core::Sequencer
