#pragma once

#include "sequencer/model/Project.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Adds an arrangement to the project; undo removes it. */
using ProjectAddArrangementAction =
    ObjectAction<Project, Arrangement, &Project::addArrangement, &Project::removeArrangement>;

} // namespace Quorel::Core::Sequencer
