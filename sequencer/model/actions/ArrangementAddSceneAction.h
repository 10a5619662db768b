#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Scene.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Adds a scene; undo removes it. */
using ArrangementAddSceneAction = ObjectAction<Arrangement, Scene, &Arrangement::addScene, &Arrangement::removeScene>;

} // namespace Quorel::Core::Sequencer
