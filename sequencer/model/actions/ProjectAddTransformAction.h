#pragma once

#include "sequencer/model/Project.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Adds a transform to the project; undo removes it. */
using ProjectAddTransformAction = ObjectAction<Project, Transform, &Project::addTransform, &Project::removeTransform>;

} // namespace Quorel::Core::Sequencer
