#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

namespace Quorel::Core::Sequencer
{
class Arrangement;

/** Sets a scene's length; undo restores the old one. */
class ArrangementResizeSceneAction : public ArrangementAction
{
public:
    ArrangementResizeSceneAction (const ActionContext& ctx, Arrangement& target, unsigned int uid,
                                  double oldLengthValue, double newLengthValue);

    bool perform() override;
    bool undo() override;

private:
    unsigned int sceneUid;
    double oldLength, newLength;
};

} // namespace Quorel::Core::Sequencer
