#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Scene.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Removes a scene and keeps it, so undo puts back the same scene. */
using ArrangementRemoveSceneAction =
    ObjectAction<Arrangement, Scene, &Arrangement::removeScene, &Arrangement::addScene>;

} // namespace Quorel::Core::Sequencer
