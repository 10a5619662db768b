#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Clip;

/** Adds a clip to the arrangement's pool; undo removes it. */
class ArrangementAddClipAction : public ArrangementAction
{
public:
    ArrangementAddClipAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Clip> clipToAdd);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Clip> clip;
};

} // namespace Quorel::Core::Sequencer
