#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Adds a clip to the arrangement's pool; undo removes it. */
using ArrangementAddClipAction = ObjectAction<Arrangement, Clip, &Arrangement::addClip, &Arrangement::removeClip>;

} // namespace Quorel::Core::Sequencer
