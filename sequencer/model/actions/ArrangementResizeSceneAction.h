#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ValueAction.h"

namespace Quorel::Core::Sequencer
{

/** Sets a scene's length; undo restores the old one. */
using ArrangementResizeSceneAction = ValueAction<Arrangement, double, &Arrangement::resizeScene>;

} // namespace Quorel::Core::Sequencer
