#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
struct Scene;

/** Removes a scene and keeps it, so undo puts back the same scene. */
class ArrangementRemoveSceneAction : public ArrangementAction
{
public:
    ArrangementRemoveSceneAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Scene> sceneToRemove);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Scene> scene;
};

} // namespace Quorel::Core::Sequencer
