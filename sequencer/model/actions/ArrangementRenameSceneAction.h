#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ValueAction.h"

namespace Quorel::Core::Sequencer
{

/** Renames a scene; undo restores the old name. */
using ArrangementRenameSceneAction = ValueAction<Arrangement, juce::String, &Arrangement::renameScene>;

} // namespace Quorel::Core::Sequencer
