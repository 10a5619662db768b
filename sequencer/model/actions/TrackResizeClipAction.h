#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/undo/ValueAction.h"

namespace Quorel::Core::Sequencer
{

/** Resizes a placed clip; undo restores the length recorded when the action was made. */
using TrackResizeClipAction = ValueAction<Track, double, &Track::resizeClip>;

} // namespace Quorel::Core::Sequencer
