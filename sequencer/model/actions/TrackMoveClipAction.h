#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/undo/ValueAction.h"

namespace Quorel::Core::Sequencer
{

/** Moves a placed clip; undo restores the start recorded when the action was made. */
using TrackMoveClipAction = ValueAction<Track, double, &Track::moveClip>;

} // namespace Quorel::Core::Sequencer
