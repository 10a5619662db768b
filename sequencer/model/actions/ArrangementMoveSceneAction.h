#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ValueAction.h"

namespace Quorel::Core::Sequencer
{

/** Sets a scene's start; undo restores the old one. */
using ArrangementMoveSceneAction = ValueAction<Arrangement, double, &Arrangement::moveScene>;

} // namespace Quorel::Core::Sequencer
