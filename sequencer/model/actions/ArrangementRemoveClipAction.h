#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Removes a clip from the pool and keeps it, so undo puts back the same clip. */
using ArrangementRemoveClipAction = ObjectAction<Arrangement, Clip, &Arrangement::removeClip, &Arrangement::addClip>;

} // namespace Quorel::Core::Sequencer
