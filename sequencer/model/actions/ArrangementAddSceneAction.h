#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
struct Scene;

/** Adds a scene; undo removes it. */
class ArrangementAddSceneAction : public ArrangementAction
{
public:
    ArrangementAddSceneAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Scene> sceneToAdd);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Scene> scene;
};

} // namespace Quorel::Core::Sequencer
