#pragma once

#include "sequencer/model/actions/ArrangementAction.h"

#include <memory>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Clip;

/** Removes a clip from the pool and keeps it, so undo puts back the same clip. */
class ArrangementRemoveClipAction : public ArrangementAction
{
public:
    ArrangementRemoveClipAction (const ActionContext& ctx, Arrangement& target, std::shared_ptr<Clip> clipToRemove);

    bool perform() override;
    bool undo() override;

private:
    std::shared_ptr<Clip> clip;
};

} // namespace Quorel::Core::Sequencer
