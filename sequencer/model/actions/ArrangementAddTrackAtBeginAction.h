#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/ObjectAction.h"

namespace Quorel::Core::Sequencer
{

/** Inserts a track at the front of the list; undo removes it. */
using ArrangementAddTrackAtBeginAction =
    ObjectAction<Arrangement, Track, &Arrangement::addTrackToBegin, &Arrangement::removeTrack>;

} // namespace Quorel::Core::Sequencer
