#pragma once

#include "sequencer/model/Project.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Removes a transform from the project and keeps it, so undo puts back the same transform. */
using ProjectRemoveTransformAction =
    ObjectAction<Project, Transform, &Project::removeTransform, &Project::addTransform>;

} // namespace Quorel::Core::Sequencer
